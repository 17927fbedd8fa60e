/*
 * Checks how SolveRiverAgain drives a river solver: first the order of its calls, on a recorder,
 * then the results, on a real CfrRiverSolver that is compared with one iterated by hand.
 */
#include <gmock/gmock.h>

#include "engine/activity/cfr_viewer.h"
#include "solver/river/cfr_river_solver.h"
#include "solver/solver_fixture.h"

namespace quandrel {
namespace {

/// Writes down what is asked of it.
struct RecordingRiver {
  // Returns itself, as the real solver does, so that calls can be chained.
  RecordingRiver& SetRunouts(Runouts runouts) {
    calls.push_back("SetRunouts " + runouts.ToString());
    return *this;
  }
  void Iterate(int count) { calls.push_back("Iterate " + std::to_string(count)); }
  void Finish() { calls.push_back("Finish"); }

  std::vector<std::string> calls;
};

TEST(SolveRiverAgain, MeasuresTheStartBeforeItIterates) {
  RecordingRiver river;
  SolveRiverAgain(Runouts::Parse("5d2c"), river);
  EXPECT_THAT(river.calls, testing::ElementsAre("SetRunouts 5d|2c", "Finish", "Iterate 100", "Finish"));
}

TEST(SolveRiverAgain, GivesTheBitsOfIteratingAlone) {
  const auto solver = CreateSolver(TwoToneTask());
  IterateLightly(*solver, 2);
  const Runouts runouts = Runouts::Parse("5d2c");
  const StructureMeta& root = NodeOf(*solver, "F:c:c:T:c:c:R");

  // Both start from the strategies of one solver that does not iterate in between, so a difference
  // can only come from how they are driven.
  CfrRiverSolver measured(solver->Snapshot().Strategies(), nullptr), plain(solver->Snapshot().Strategies(), nullptr);
  SolveRiverAgain(runouts, measured);
  plain.SetRunouts(runouts).Iterate(100);
  const std::optional<Exploitability> expected = plain.Finish();
  // The extra Finish calls must leave no trace, so the results are compared exactly, without a
  // tolerance.
  EXPECT_EQ(measured.Finish(), expected);
  for (const Owner owner : kOwners) {
    EXPECT_EQ(measured.GetCounterfactual(root, owner, runouts), plain.GetCounterfactual(root, owner, runouts));
  }
}

}  // namespace
}  // namespace quandrel
