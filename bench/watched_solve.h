#pragma once

#include <chrono>
#include <limits>
#include <map>

#include "harness/player.h"

namespace quandrel::bench {

/// A solve as its host sees it: begun with Calculate, then polled. Times are seconds since that call.
class WatchedSolve {
 public:
  /// The last iteration before the first regular checkpoint.
  static constexpr int kOpeningIterations = 24;

  WatchedSolve(const harness::Player& player, const CompoundTaskKeyDto& key);

  double Elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

  /// Each polls until then, and gives the time. They raise if the solve fails.
  double AwaitIteration(int iteration);
  double AwaitFinished();
  double AwaitSaved();

  /// The mean seconds of the light iterations that were seen, up to iteration `last`.
  double LightIteration(int last = std::numeric_limits<int>::max()) const;

  /// As of the last poll.
  const HistoryRecordDto& Entry() const { return entry_; }

  double SlowestPoll() const { return slowest_poll_; }

 private:
  double Await(FunctionRef<bool()> condition);

  const harness::Player& player_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  HistoryRecordDto entry_;
  std::map<int, double> first_seen_;  ///< By the count of completed iterations.
  double slowest_poll_ = 0;
};

}  // namespace quandrel::bench
