#pragma once

#include <optional>
#include <string>

#include "calculator/strategy_kernels.h"

namespace quandrel {

/// The schedule that makes CFR+ aggressive: early iterations weigh ever more, and boost the regrets that they confirm.
class SolvingStrategy {
 public:
  /// The plain schedule, which a solve of the whole tree follows.
  SolvingStrategy() = default;

  /// The schedule for big tasks, which the river solver follows. Its bands last half as long again above 5000 nodes.
  static SolvingStrategy ForBigTasks(int node_count);

  /// Moves on to the next iteration and gives its step. Raises `PreconditionException` unless `time` is `Time()`.
  RegretUpdate Advance(int time);

  void Reset();

  /// How often it has advanced.
  int Time() const { return time_; }

  std::string ToString() const;

 private:
  float BandFactor() const;

  std::optional<float> size_koefficient_;  ///< None for the plain schedule.
  int time_ = 0;
  float weight_ = 1;
};

}  // namespace quandrel
