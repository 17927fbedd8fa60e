#pragma once

#include <algorithm>

#include "domain/task/solver_task.h"
#include "utilities/pair.h"

namespace quandrel {

/// The chips at the flop.
struct Stakes {
  double Pot = 0;
  Pair<double> Behind;

  /// Of a validated task. Raises `PreconditionException` for amounts too large or too small to solve with.
  static Stakes Of(const SolverTask& task);

  double Effective() const { return std::min(Behind.IP, Behind.OOP); }
};

}  // namespace quandrel
