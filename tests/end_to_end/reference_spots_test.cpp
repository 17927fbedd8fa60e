/*
 * Solves each reference spot and compares pocket counts, EVs and equities with its stored answers.
 * The EVs are checked twice, in the awaited history entry and in the aggregated root node, so the
 * two sources must also agree with each other within the tolerances.
 */
#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/solver_static.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

class ReferenceSpotTest : public HostTest, public testing::WithParamInterface<Spot> {
 protected:
  // Throws when no frame belongs to the position, so a missing player fails the test rather than
  // being compared as zeros.
  GetAggregatedNodeInfoApi::BasicInfo WholeRangeAtRoot(const Guid& id, const std::string& position) {
    const auto info =
        player_.Call("GetAggregatedNodeInfo", {NodeRequestDto{id}}).As<GetAggregatedNodeInfoApi::Result>();
    for (const auto& frame : info.Content.value()) {
      if (frame.value().Player == position) return frame->Aggregated.value();
    }
    throw KeyNotFoundException(position);
  }
};

TEST_P(ReferenceSpotTest, SolvesToItsKnownValues) {
  constexpr double kEvTolerance = 0.5;  // 0.05 % of every spot's pot.
  const Spot::Answers& expected = GetParam().Expected;

  const auto solution = player_.Call("Calculate", {GetParam().Key}).As<SolverStaticDto>();
  EXPECT_EQ(solution.OOPPockets.value().size(), expected.OopPockets);
  EXPECT_EQ(solution.IPPockets.value().size(), expected.IpPockets);

  const HistoryRecordDto entry = player_.Await(solution.HistoryRecord.value().Id);
  EXPECT_NEAR(entry.OopEv.value(), expected.OopEv, kEvTolerance);
  EXPECT_NEAR(entry.IpEv.value(), expected.IpEv, kEvTolerance);

  const auto oop = WholeRangeAtRoot(entry.Id, "OOP"), ip = WholeRangeAtRoot(entry.Id, "IP");
  EXPECT_NEAR(oop.Ev, expected.OopEv, kEvTolerance);
  EXPECT_NEAR(ip.Ev, expected.IpEv, kEvTolerance);
  EXPECT_NEAR(oop.Equity, expected.OopEquity, 1e-5);
  // The two equities share one pot and sum to 1: 0.45 for OOP means 0.55 for IP.
  EXPECT_NEAR(ip.Equity, 1 - expected.OopEquity, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(All, ReferenceSpotTest, testing::ValuesIn(ReferenceSpots()), [](const auto& info) {
  std::string name = info.param.Name;
  // GoogleTest accepts only letters, digits and underscores in a parameter name, so "a-b" becomes
  // "a_b".
  std::ranges::replace(name, '-', '_');
  return name;
});

}  // namespace
}  // namespace quandrel::harness
