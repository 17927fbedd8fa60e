/*
 * Checks the solver that works on a single river, starting from the strategies of a whole-tree
 * solver after a few iterations. The fixture prepares that larger solver, and each test hands its
 * snapshot to a CfrRiverSolver, picks a river with SetRunouts, iterates, and reads results after
 * Finish. The results are compared with a naive best response, with a second river solver, or with
 * the larger solver's own reach.
 */
#include "solver/river/cfr_river_solver.h"

#include <gmock/gmock.h>

#include "solver/locks/strategy_lock_container.h"
#include "solver/naive_best_response.h"
#include "solver/solver_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

/// Reads the river from a river solver and the streets above it from another accessor.
class RiverBelow final : public ISolverAccessor {
 public:
  // Keeps references only, so both sources must outlive this accessor.
  RiverBelow(const ISolverAccessor& upper, const CfrRiverSolver& river) : upper_(upper), river_(river) {}

  const std::shared_ptr<const CfrStatic>& Static() const override { return upper_.Static(); }
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override {
    return For(node).GetCumulative(node, owner, runouts);
  }
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override {
    return For(node).GetCounterfactual(node, owner, runouts);
  }
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override {
    return For(node).GetStrategy(node, runouts);
  }

 private:
  const ISolverAccessor& For(const StructureMeta& node) const {
    // The street of the node decides, not the runouts, so a node above the river is read from the
    // upper accessor even when a river card is given.
    return node.Phase == Phase::River ? static_cast<const ISolverAccessor&>(river_) : upper_;
  }

  const ISolverAccessor& upper_;
  const CfrRiverSolver& river_;
};

class CfrRiverSolverTest : public testing::Test {
 protected:
  explicit CfrRiverSolverTest(const SolverTask& task = TwoToneTask()) : solver_(CreateSolver(task)) {
    IterateLightly(*solver_, 2);
  }

  // Declared before root_, which refers into this solver's tree and is initialized after it.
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
  // Finishing without an iteration gives the exploitability of the starting strategy, the measure
  // for the hundredfold drop expected below.
  const double before = river.SetRunouts(runouts_).Finish()->Value();
  river.Iterate(100);
  const Exploitability after = river.Finish().value();
  EXPECT_GT(before, 1);
  EXPECT_LT(after.Value(), before / 100);
  EXPECT_EQ(after.Time(), 100);

  for (const Owner owner : kOwners) {
    // The reach at the river's root depends only on the streets above, so iterating on the river
    // must leave it exactly as the larger solver has it.
    const Cumulative reach = solver_->GetAccessor(runouts_)->GetCumulative(root_, owner, runouts_).value();
    EXPECT_EQ(river.GetCumulative(root_, owner, runouts_), reach);
  }
}

// Every line that reaches the river counts, by the reach of its deals. A locked pocket keeps its strategy.
TEST(CfrRiverSolver, ReportsWhatANaiveBestResponseGainsOnItsRiver) {
  constexpr char kLocked[] = "KK,A5s";
  for (const bool with_lock : {false, true}) {
    for (const bool symmetry : {true, false}) {
      SCOPED_TRACE(std::string(with_lock ? "locked " : "") + (symmetry ? "with symmetry" : "without symmetry"));
      const auto solver = CreateSolver(WideTask(), {.SuitSymmetry = symmetry});
      IterateLightly(*solver, 2);
      const StructureTree& tree = solver->Static()->Tree();
      const StructureMeta& locked_node = NodeOf(*solver, "F:c:c:T:c:c:R");
      const LockEntry lock{.NodeId = locked_node.Code, .Pockets = JsonMap<PocketEntry>{{kLocked, {{{0.25f, 0.75f}}}}}};
      const auto locks =
          with_lock ? StrategyLockContainer::FromEntries(*solver->Static()->GetBuilder(), {lock}) : nullptr;
      // Tells the naive best response which pockets may not deviate, so that it is bound by the
      // same lock as the solver.
      const auto is_locked = [&](const StructureMeta& node, Pocket pocket) {
        return with_lock && node.Index == locked_node.Index && PocketsRange::Parse(kLocked)[pocket] > 0;
      };

      const Runouts runouts = Runouts::Parse("5d2c");
      CfrRiverSolver river(solver->Snapshot().Strategies(), locks);
      river.SetRunouts(runouts).Iterate(4);
      const Exploitability reported = river.Finish().value();
      const auto upper = solver->GetAccessor();
      const RiverBelow accessor(*upper, river);
      ASSERT_GT(tree.SemiRoots(Phase::River).size(), 1);
      for (const Owner hero : kOwners) {
        double gain = 0, weight = 0;
        for (const int root : tree.SemiRoots(Phase::River)) {
          // Each root gives a gain per deal, so the roots are averaged by weight: gains of 0.2 at
          // weight 3 and 0.6 at weight 1 would give 1.2 / 4 = 0.3.
          const NaiveResult naive = PlayOut(accessor, hero, tree[root].Meta.Code, runouts, is_locked);
          if (naive.Weight == 0) continue;  // No deal gets there.
          gain += naive.Gain() * naive.Weight;
          weight += naive.Weight;
        }
        // Without this floor, two gains near zero would agree and prove little.
        EXPECT_GT(gain / weight, 0.01);
        EXPECT_NEAR((*reported.PlayerPoints())[hero].Aggregated.DeltaEvInternal(), gain / weight, 1e-4);
      }
    }
  }
}

TEST_F(CfrRiverSolverTest, StartsAfreshOnEachRiver) {
  CfrRiverSolver fresh(solver_->Snapshot().Strategies(), nullptr), used(solver_->Snapshot().Strategies(), nullptr);
  // No river has been chosen yet, so these iterations lead to no result.
  used.Iterate(1);
  EXPECT_FALSE(used.Finish());
  const Runouts other = Runouts::Parse("Qd9c");
  used.SetRunouts(other).Iterate(5);
  used.Finish();
  // The parent of a river is a turn, which is refused; the river set before stays readable, as the
  // next line shows.
  EXPECT_THAT([&] { used.SetRunouts(other.Parent()); }, FailsWith<PreconditionException>("runouts.Phase"));
  EXPECT_TRUE(used.GetCounterfactual(root_, Owner::IP, other));

  for (CfrRiverSolver* river : {&fresh, &used}) river->SetRunouts(runouts_).Iterate(3);
  EXPECT_FALSE(used.GetCounterfactual(root_, Owner::IP, other));
  // The new river has no values until Finish, and those of the old one are gone, so neither can be
  // mistaken for the other.
  EXPECT_FALSE(used.GetCounterfactual(root_, Owner::IP, runouts_));
  EXPECT_FALSE(used.GetStrategy(root_, other));
  // Compared exactly, so anything left over from the earlier river would show.
  EXPECT_EQ(used.Finish(), fresh.Finish());
  EXPECT_EQ(used.GetCounterfactual(root_, Owner::IP, runouts_).value(),
            fresh.GetCounterfactual(root_, Owner::IP, runouts_));

  EXPECT_FALSE(used.SetRunouts(Runouts::Parse("5dKc")).Finish());
}

TEST_F(CfrRiverSolverTest, KeepsTheLocksOfItsRiver) {
  // Locks OOP's whole range at the root, so that each entry of the first row must still be 0.25
  // after ten iterations.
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
