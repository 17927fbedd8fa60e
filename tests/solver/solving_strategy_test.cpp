/*
 * Pins the weight and factor that SolvingStrategy yields at chosen iterations, and its refusal of
 * a caller whose time differs from its own. Time moves on by one with each accepted Advance.
 */
#include "solver/solving_strategy.h"

#include <gtest/gtest.h>

#include "support/throws.h"

namespace quandrel {
namespace {

// Iterations count from 1 but time from 0, so for iteration 10 the loop advances through times 0
// to 8 and the step at time 9 is returned.
RegretUpdate StepAt(Schedule schedule, int node_count, int iteration) {
  SolvingStrategy strategy(schedule, node_count);
  while (strategy.Time() < iteration - 1) strategy.Advance(strategy.Time());
  return strategy.Advance(iteration - 1);
}

TEST(SolvingStrategy, FollowsItsSchedule) {
  constexpr auto kPlain = Schedule::Plain, kBig = Schedule::BigTasks;
  // The rows with 5000 and 5001 nodes sit on either side of a limit: the factor is already 1.05 at
  // iteration 11 for the smaller tree, but still 1.5 at 15 for the larger.
  const struct {
    Schedule Kind;
    int Nodes, Iteration;
    float Weight, Factor;
  } cases[] = {
      {kPlain, 9000, 1, 1.5f, 1.5f},      {kPlain, 9000, 10, 57.665039f, 1.5f}, {kPlain, 9000, 60, 178.67078f, 1.005f},
      {kPlain, 9000, 100, 178.67078f, 1}, {kPlain, 9000, 199, 66.05996f, 1},    {kPlain, 9000, 300, 66.05996f, 1},
      {kBig, 5000, 11, 60.54829f, 1.05f}, {kBig, 5000, 150, 108.0969f, 1},      {kBig, 5000, 199, 108.0969f, 1},
      {kBig, 5001, 15, 437.8939f, 1.5f},  {kBig, 5001, 16, 459.7886f, 1.05f}};
  for (const auto& expected : cases) {
    const RegretUpdate step = StepAt(expected.Kind, expected.Nodes, expected.Iteration);
    EXPECT_NEAR(step.Weight, expected.Weight, 1e-3) << expected.Iteration;
    EXPECT_EQ(step.Factor, expected.Factor) << expected.Iteration;
  }
}

TEST(SolvingStrategy, RefusesACallerThatIsOutOfStep) {
  SolvingStrategy strategy(Schedule::Plain, 1);
  EXPECT_THAT([&] { strategy.Advance(1); }, FailsWith("0 <> 1: time"));
  // The refused call left the time at 0, so this is still the first step.
  EXPECT_EQ(strategy.Advance(0).Weight, 1.5f);
}

}  // namespace
}  // namespace quandrel
