#pragma once

#include <optional>
#include <span>

#include "static/content/content_set.h"

// The vector kernels of a decision node. Pockets do not mix in them, so every processor gives the same bits.
//
// `slots` names one row for each action. Where values are added up, a negative slot leaves that action out, and the
// target may be one of the slots.
namespace quandrel {

/// One row of regrets for each action, padded like the rows of a `ContentSet`. A pocket plays each action in proportion
/// to its regret, or all alike while it has none.
struct Regrets {
  float* Rows = nullptr;
  int Stride = 0;
  const float* IsFree = nullptr;  ///< 1 for a pocket that is solved and 0 for a locked one; null when none is locked.
};

/// One iteration's step: regret = max(0, (action value - node value) × `Weight` + regret), where a regret that the step
/// does not lower is first multiplied by `Factor`.
struct RegretUpdate {
  float Weight = 1;
  float Factor = 1;
};

/// Splits the reach in the row `source` among the actions. The first `kept` actions' rows hold their reach already, and
/// are only weighted.
void ApplyProbabilities(const Regrets& regrets, int source, std::span<const int> slots, size_t kept, ContentSet& reach);

/// Weights the actions' values by their probabilities, then updates the regrets of the free pockets.
void Aggregate(const Regrets& regrets, std::optional<RegretUpdate> update, std::span<const int> slots, int target,
               ContentSet& values);

/// A free pocket takes the value of its best action; a locked one weights them by their probabilities.
void AggregateBestResponse(const Regrets& regrets, std::span<const int> slots, int target, ContentSet& values);

/// Sums the actions' values at a node of the villain, whose probabilities are in them already.
void AddRows(std::span<const int> slots, int target, ContentSet& values);

}  // namespace quandrel
