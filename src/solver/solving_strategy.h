#pragma once

#include <string>

#include "calculator/strategy_kernels.h"

namespace quandrel {

enum class Schedule {
  Plain,
  BigTasks,  ///< Its last band ends sooner, and above 5000 nodes every band lasts half as long again.
};

/// The schedule that makes CFR+ aggressive: early iterations weigh ever more, and boost the regrets that they confirm.
class SolvingStrategy {
 public:
  SolvingStrategy(Schedule schedule, int node_count);

  /// Moves on to the next iteration and gives its step. Raises `PreconditionException` unless `time` is `Time()`.
  RegretUpdate Advance(int time);

  void Reset();

  /// How often it has advanced.
  int Time() const { return time_; }

  std::string ToString() const;

 private:
  float BandFactor() const;

  Schedule schedule_;
  float size_koefficient_;
  int time_ = 0;
  float weight_ = 1;
};

}  // namespace quandrel
