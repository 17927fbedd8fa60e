/*
 * Follows a solve by polling its history entry, and notes when each count of iterations was first
 * seen. The three waits share one loop and differ in their condition. LightIteration works from
 * those notes without polling, so it covers what earlier waits saw.
 */
#include "watched_solve.h"

#include <algorithm>
#include <thread>

namespace quandrel::bench {
namespace {

// Short beside a run of light iterations, and long enough to leave the processors to the solve.
constexpr std::chrono::milliseconds kPollPeriod{4};

// A solve measures its first iterations and then one in each period. All others are light.
constexpr int kFirstCheckpoints = 3;
constexpr int kCheckpointPeriod = WatchedSolve::kOpeningIterations + 1;

}  // namespace

// The start time is declared before the entry, so the clock already runs when Calculate is sent.
WatchedSolve::WatchedSolve(const harness::Player& player, const CompoundTaskKeyDto& key)
    : player_(player), entry_{.Id = player.Begin("Calculate", {key})} {}

double WatchedSolve::AwaitIteration(int iteration) {
  return Await([&] { return entry_.Time >= iteration; });
}

double WatchedSolve::AwaitFinished() {
  return Await([&] { return entry_.ClientStatus == "Finished"; });
}

double WatchedSolve::AwaitSaved() {
  return Await([&] { return entry_.HistoryStatus == "Finished"; });
}

double WatchedSolve::Await(FunctionRef<bool()> condition) {
  while (!condition()) {
    std::this_thread::sleep_for(kPollPeriod);
    const double asked = Elapsed();
    entry_ = player_.Entry(entry_.Id);
    const double answered = Elapsed();
    if (entry_.HistoryStatus == "Failed") throw InvalidOperationException("The solve failed: " + ToJsonText(entry_));
    slowest_poll_ = std::max(slowest_poll_, answered - asked);
    // `emplace` keeps the earliest time of a count, and an entry without a count goes under 0.
    first_seen_.emplace(entry_.Time.value_or(0), answered);
  }
  return Elapsed();
}

double WatchedSolve::LightIteration(int last) const {
  double seconds = 0;
  int iterations = 0;
  for (auto from = first_seen_.lower_bound(kFirstCheckpoints); from != first_seen_.end(); ++from) {
    const auto to = std::next(from);
    if (to == first_seen_.end() || to->first > last) break;
    // With a period of 25, a step from 23 to 26 crosses a checkpoint and is left out, while 26 to
    // 30 counts as four iterations. If no step counts, the result is NaN.
    const bool passes_checkpoint = from->first / kCheckpointPeriod != to->first / kCheckpointPeriod;
    if (passes_checkpoint) continue;
    seconds += to->second - from->second;
    iterations += to->first - from->first;
  }
  return seconds / iterations;
}

}  // namespace quandrel::bench
