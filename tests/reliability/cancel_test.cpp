#include "end_to_end/host_fixture.h"
#include "reliability/host_memory.h"
#include "reliability/solve_phases.h"
#include "support/soak.h"

namespace quandrel::harness {
namespace {

using testing::SizeIs;

class CancelTest : public HostTest, public testing::WithParamInterface<std::string> {
 protected:
  // One thread draws each step out, so that it can be caught.
  void SetUp() override { machine_.WriteSettings(R"({"Quandrel":{"AllowExceptionsReporting":true,"ThreadLimit":1}})"); }

  /// Waits until the solve is well into `phase`. The static data is being built once the host has taken memory for it.
  void AwaitPhase(const Guid& id, const std::string& phase, const ProcessStatus& base) {
    harness::AwaitPhase(player_, id, phase, [&] {
      return phase != "Initializing" || host_.Status().ResidentBytes > base.ResidentBytes + (16 << 20);
    });
  }
};

// Cancel does not wait for a step to end: it returns within a second, and the solve then lets go of its memory and
// its threads. A solution that is being saved is shown as finished, so its save goes on.
TEST_P(CancelTest, ReturnsWithinASecondAndTheMemoryGoesBack) {
  const std::string& phase = GetParam();
  // A solve that meets its target soon finalizes and saves in a moment, which a poll on a busy machine can miss.
  if (!IsSoak() && (phase == "Finalizing" || phase == "Saving")) {
    host_.Call("Ping");  // A host stopped before its first call ends by the signal.
    GTEST_SKIP() << "The long form catches " << phase;
  }
  player_.Solve(SmallKey());
  const ProcessStatus base = host_.Status();
  const size_t saved = machine_.SavedSolutions().size();

  for (int round = 0; round < ByForm(1, 10); ++round) {
    // A running solve is caught at a target that it cannot reach; the later steps need one that it soon meets.
    const std::string target = phase == "Running" ? "0.0001%" : std::to_string(50 - round) + "%";
    const Guid id = player_.Begin("Calculate", {KeyToCatchAt(phase, target)});
    AwaitPhase(id, phase, base);
    const ProcessStatus taken = host_.Status();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(player_.Call("Cancel", {id}), kTrue);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << phase;

    if (phase == "Saving") {
      player_.Await(id, "File");
      EXPECT_THAT(machine_.SavedSolutions(), SizeIs(saved + round + 1));
    }
    AwaitGivenBack(host_, base, taken);
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, CancelTest, testing::Values("Initializing", "Running", "Finalizing", "Saving"),
                         [](const testing::TestParamInfo<std::string>& phase) { return phase.param; });

}  // namespace
}  // namespace quandrel::harness
