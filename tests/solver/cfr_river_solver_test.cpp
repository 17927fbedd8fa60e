#include "solver/river/cfr_river_solver.h"

#include <gmock/gmock.h>

#include "solver/locks/strategy_lock_container.h"
#include "solver/solver_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

class CfrRiverSolverTest : public testing::Test {
 protected:
  explicit CfrRiverSolverTest(const SolverTask& task = TwoToneTask()) : solver_(CreateSolver(task)) {
    IterateLightly(*solver_, 2);
  }

  const std::shared_ptr<CfrSolver> solver_;
  const StructureMeta& root_ = NodeOf(*solver_, "F:c:c:T:c:c:R");
  const Runouts runouts_ = Runouts::Parse("5d2c");
};

class WideRiverSolverTest : public CfrRiverSolverTest {
 protected:
  WideRiverSolverTest() : CfrRiverSolverTest(WideTask()) {}
};

TEST_F(WideRiverSolverTest, SolvesARiverForTheRangesThatReachIt) {
  CfrRiverSolver river(solver_->Snapshot().Strategies(), nullptr);
  const double before = river.SetRunouts(runouts_).Finish()->Value();
  river.Iterate(100);
  const Exploitability after = river.Finish().value();
  EXPECT_GT(before, 1);
  EXPECT_LT(after.Value(), before / 100);
  EXPECT_EQ(after.Time(), 100);

  for (const Owner owner : kOwners) {
    const Cumulative reach = solver_->GetAccessor(runouts_)->GetCumulative(root_, owner, runouts_).value();
    EXPECT_EQ(river.GetCumulative(root_, owner, runouts_), reach);
  }
}

TEST_F(CfrRiverSolverTest, StartsAfreshOnEachRiver) {
  CfrRiverSolver fresh(solver_->Snapshot().Strategies(), nullptr), used(solver_->Snapshot().Strategies(), nullptr);
  used.Iterate(1);
  EXPECT_FALSE(used.Finish());
  const Runouts other = Runouts::Parse("Qd9c");
  used.SetRunouts(other).Iterate(5);
  used.Finish();
  EXPECT_THAT([&] { used.SetRunouts(other.Parent()); }, FailsWith<PreconditionException>("runouts.Phase"));
  EXPECT_TRUE(used.GetCounterfactual(root_, Owner::IP, other));

  for (CfrRiverSolver* river : {&fresh, &used}) river->SetRunouts(runouts_).Iterate(3);
  EXPECT_FALSE(used.GetCounterfactual(root_, Owner::IP, other));
  EXPECT_FALSE(used.GetCounterfactual(root_, Owner::IP, runouts_));
  EXPECT_FALSE(used.GetStrategy(root_, other));
  EXPECT_EQ(used.Finish(), fresh.Finish());
  EXPECT_EQ(used.GetCounterfactual(root_, Owner::IP, runouts_).value(),
            fresh.GetCounterfactual(root_, Owner::IP, runouts_));

  EXPECT_FALSE(used.SetRunouts(Runouts::Parse("5dKc")).Finish());
}

TEST_F(CfrRiverSolverTest, KeepsTheLocksOfItsRiver) {
  const LockEntry lock{
      .NodeId = root_.Code,
      .Pockets = JsonMap<PocketEntry>{{solver_->Static()->Work()->Range().OOP.ToString(), {{{0.25f, 0.75f}}}}}};
  CfrRiverSolver river(solver_->Snapshot().Strategies(),
                       StrategyLockContainer::FromEntries(*solver_->Static()->GetBuilder(), {lock}));
  river.SetRunouts(runouts_).Iterate(10);
  const LocalRanges strategy = river.GetStrategy(root_, runouts_).value();
  EXPECT_TRUE(strategy.IsLocked);
  EXPECT_THAT(strategy.Rows[0], testing::Each(testing::FloatEq(0.25f)));
}

}  // namespace
}  // namespace quandrel
