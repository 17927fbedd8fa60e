// What the service adds to the start of a solve: both replies, encoded as they are sent.

#include <cmath>

#include <benchmark/benchmark.h>

#include "Proto/Domain.pb.h"
#include "domain/settings/settings.h"
#include "service/tree/tree_operations.h"
#include "support/spots.h"

namespace quandrel {
namespace {

// A little over 100,000 nodes.
SolverTask LargeTask() {
  SolverTask task = BenchmarkSpots().back().Task();
  task.Stacks = {13400, 13400};
  task.BetsRounding = true;
  task.Rules = {{.State = RuleState::Bet, .Actions = {"25%", "33%", "50%", "75%", "125%"}},
                {.State = RuleState::Raise, .Actions = {"40%", "100%", "allin"}}};
  return task;
}

// The largest field allowed, with stacks spread over two orders of magnitude.
SolverTask WithPayouts(SolverTask task, int paid_places) {
  Payouts& payouts = task.Payouts.emplace();
  payouts.Positions = {0, 1};
  payouts.StacksOnTheTable = {task.Stacks.IP, task.Stacks.OOP, 9000};
  payouts.BetsOnTheTable = {task.PreflopBet, task.PreflopBet, task.DeadPot};
  for (int i = 0; std::ssize(payouts.StacksOnTheTable) + i < QuandrelSettings().MaxPlayersOnTournament; ++i) {
    payouts.StacksOnOtherTables.push_back(std::round(8000 * std::pow(10, std::sin(i))));
  }
  for (int place = 1; place <= paid_places; ++place) payouts.Places.push_back(100000.0 / place);
  return task;
}

void Replies(benchmark::State& state, const SolverTask& task) {
  const QuandrelSettings settings;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetStaticBuilders({&task, 1}, settings).SerializeAsString());
    benchmark::DoNotOptimize(GetStatic(task, settings).SerializeAsString());
  }
  state.counters["nodes"] = *BuildTree(task, TreeExtent::FlopOnly, settings).TreeSize;
}

// The budget is one second.
void TreeAndPrograms(benchmark::State& state) { Replies(state, LargeTask()); }
BENCHMARK(TreeAndPrograms)->Unit(benchmark::kMillisecond);

// The budget is two seconds.
void FieldOf2500(benchmark::State& state) {
  Replies(state, WithPayouts(BenchmarkSpots().back().Task(), static_cast<int>(state.range(0))));
}
BENCHMARK(FieldOf2500)->ArgName("paid")->Arg(375)->Arg(2500)->Unit(benchmark::kMillisecond);

void FieldOf2500OnLargeTree(benchmark::State& state) { Replies(state, WithPayouts(LargeTask(), 375)); }
BENCHMARK(FieldOf2500OnLargeTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quandrel
