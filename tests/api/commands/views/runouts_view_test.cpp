/*
 * Tests the view that lists, for a river node and a given turn card, each player's figures on
 * every possible river card. The fixture solves a small game, and a wrapper around the solution
 * can withhold the summaries of chosen rivers. The tests thus cover a solution with all its
 * summaries, with one missing and with none.
 */
#include "api/commands/views/runouts_view.h"

#include "engine/activity/activity_fixture.h"
#include "solver/accessor/river_data.h"

namespace quandrel {
namespace {

using GetAggregatedRunoutsInfoApi::PlayerData;

constexpr char kRiver[] = "F:c:c:T:10b:c:R";

/// A finished solution whose summaries of some rivers are missing. Like one still being solved, it hands out a solver
/// for the rivers.
class WithoutSummaries final : public ISolverAccessorProvider {
 public:
  WithoutSummaries(std::shared_ptr<CfrSolverActivity> solution, std::function<bool(Runouts)> lacks)
      : solution_(std::move(solution)), lacks_(std::move(lacks)) {}

  std::shared_ptr<CfrSolverActivity> Activity() override { return solution_; }
  HistoryStatus Status() const override { return solution_->Status(); }
  int64_t Revision() const override { return solution_->Revision(); }
  SolverStatistics GetStatistics() const override { return solution_->GetStatistics(); }
  std::shared_ptr<const CfrStaticBuilder> Builder() const override { return solution_->Builder(); }
  std::shared_ptr<const CfrStatic> Static() const override { return solution_->Static(); }
  std::shared_ptr<const ISolverAccessor> GetAccessor(AccessorOptions) const override { return solution_->Viewer(); }
  std::shared_ptr<const ISolverAccessor> GetAccessorForRunouts(Runouts runouts) const override {
    return solution_->GetAccessorForRunouts(runouts);
  }
  std::shared_ptr<const StrategyLockContainer> StrategyLock() const override { return solution_->StrategyLock(); }
  std::shared_ptr<const RiverRunoutsBackup> GetRiverRunoutsBackup() const override {
    return solution_->GetRiverRunoutsBackup();
  }
  std::shared_ptr<const RiverData> FindRiverData(const StructureMeta& node, Runouts runouts) const override {
    // Only the lookup of a summary fails here; GetRiverRunoutsBackup still answers as the solution
    // does.
    return lacks_(runouts) ? nullptr : solution_->FindRiverData(node, runouts);
  }
  // Does nothing, because the fixture shares the solution and goes on using it.
  void Dispose() override {}

 private:
  std::shared_ptr<CfrSolverActivity> solution_;
  std::function<bool(Runouts)> lacks_;
};

class RunoutsView : public ActivityFixture {
 protected:
  static std::optional<GetAggregatedRunoutsInfoApi::Result> View(const ISolverAccessorProvider& solution) {
    return ViewRunoutsInfo(solution, {.NodeId = kRiver, .Runouts = "Kc"});
  }

  const std::shared_ptr<CfrSolverActivity> solution_ = Solve(SmallKey());
  // Refers into the static data of solution_, which must therefore be declared first and kept
  // alive.
  const StructureMeta& river_ = *solution_->Static()->Tree().MetaByKey(kRiver);
};

TEST_F(RunoutsView, ARiverIsReadFromItsSummaryWithTheStrategyForBothPlayers) {
  ASSERT_EQ(river_.Phase, Phase::River);
  ASSERT_NE(river_.Type, StructureType::Draw);
  ASSERT_TRUE(solution_->GetRiverRunoutsBackup());
  const auto result = View(*solution_).value();
  const CfrStatic& cfr_static = *solution_->Static();
  // Of 52 cards, three are on the flop and one is the turn, which leaves 48 rivers.
  ASSERT_EQ(result.IP->Content->size(), 48);
  ASSERT_EQ(result.OOP->Content->size(), 48);
  for (size_t i = 0; i < result.IP->Content->size(); ++i) {
    const Runouts runouts = Runouts::Parse("Kc" + *result.IP->Content->at(i).Card);
    const auto location = cfr_static.Locate(runouts);
    // The summary is looked up by the runouts that Locate returns, not by those parsed from the
    // cards.
    const auto summary = solution_->FindRiverData(river_, location.Runouts);
    ASSERT_TRUE(summary) << runouts.ToString();
    const std::span<const float> frequencies = summary->GetStrategy(river_.Index);
    ASSERT_EQ(frequencies.size(), 2);
    for (const Owner player : kOwners) {
      const PlayerData& data = (player == Owner::IP ? result.IP : result.OOP)->Content->at(i);
      // Both lists must be in the same card order, as the loop reads the card from IP's list for
      // either player.
      EXPECT_EQ(data.Card, result.IP->Content->at(i).Card);
      const float shift = cfr_static.GetBuilder()->StructureEvs.GetShift(river_.Index, player);
      // The view reports the gain over giving up: with a shift of -10, a stored EV of -4 reads as
      // 6. The comparison is exact, so the view has to subtract in the same precision.
      EXPECT_EQ(data.Ev, summary->GetPoint(river_.Index, player).Ev - shift) << runouts.ToString();
      // The same frequencies are expected for both players, including the one who is not acting.
      EXPECT_THAT(data.Probabilities, testing::Optional(std::vector<double>(frequencies.begin(), frequencies.end())))
          << runouts.ToString() << " " << ToText(player);
    }
  }
}

TEST_F(RunoutsView, ARiverWithoutItsSummaryLeavesThePlayersWithoutFrames) {
  const Runouts first = solution_->Static()->Streets().Find(Runouts::Parse("Kc"))->Children.front()->Runouts;
  const WithoutSummaries one_lacking(solution_, [&](Runouts runouts) { return runouts == first; });
  // One missing summary is enough to leave both players empty, even though the other rivers could
  // still be read.
  EXPECT_EQ(View(one_lacking), GetAggregatedRunoutsInfoApi::Result()) << "rather than solving that river again";

  // With no summary at all the view falls back on the solver, and then only OOP, who acts at this
  // node, gets probabilities.
  const WithoutSummaries none_kept(solution_, [](Runouts) { return true; });
  const auto solved = View(none_kept).value();
  ASSERT_EQ(solved.OOP->Content->size(), 48);
  EXPECT_EQ(solved.IP->Content->front().Probabilities, std::nullopt) << "from a solver, only whoever acts has them";
  EXPECT_THAT(solved.OOP->Content->front().Probabilities, testing::Optional(testing::SizeIs(2)));
}

}  // namespace
}  // namespace quandrel
