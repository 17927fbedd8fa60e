#pragma once

#include "cards/pockets_range.h"
#include "domain/task/solver_task.h"

namespace quandrel {

/// A task's flop and ranges.
struct SpotCards {
  CardsSet Flop;
  Pair<PocketsRange> Ranges;

  /// Of a validated task. Refuses a flop that is not three different cards.
  static SpotCards Of(const SolverTask& task);
};

}  // namespace quandrel
