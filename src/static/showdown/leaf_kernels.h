#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "static/content/content_set.h"
#include "static/showdown/confrontation_evs.h"
#include "static/showdown/sweep_plan.h"

// The vector kernels that turn the villain's reach at many leaves into the hero's values there. Each leaf's sums are
// made in pocket order, so every processor gives the same bits.
namespace quandrel {

/// One leaf: the row of the villain's reach, the row of the hero's values, and the payoffs.
struct LeafInstruction {
  int Source = 0;
  int Target = 0;
  ConfrontationEvs Evs;
};

struct Leaves {
  std::span<const LeafInstruction> Instructions;
  const ContentSet& Reach;  ///< Rows of the villain's range size.
  ContentSet& Values;       ///< Rows of the hero's range size.

  /// Memory that the caller reads next. Leaves are all arithmetic, so it can be fetched meanwhile at no cost.
  std::span<const float> Upcoming = {};

  /// Folds, each facing the reach of the instruction at its place, whose sweep serves them too. At most as many as the
  /// instructions.
  std::span<const LeafInstruction> Partners = {};
};

/// A signed number of runouts for each pocket of the hero and of the villain.
class RunoutMatrix {
 public:
  RunoutMatrix(int hero_size, int villain_size)
      : villain_size_(villain_size), counts_(static_cast<size_t>(PaddedSize(hero_size)) * villain_size) {}

  int16_t& At(int hero, int villain) { return counts_[IndexOf(hero, villain)]; }
  const int16_t& At(int hero, int villain) const { return counts_[IndexOf(hero, villain)]; }

 private:
  // In panels of one cache line of the hero's values, which a product reads front to back.
  size_t IndexOf(size_t hero, size_t villain) const {
    return (hero / kRowAlignment * villain_size_ + villain) * kRowAlignment + hero % kRowAlignment;
  }

  size_t villain_size_;
  std::vector<int16_t> counts_;
};

/// Sets each value to `runouts` × `TieEv` × the reach of the pockets that share no card with the hero's, for the
/// partners too.
void EvaluateFolds(const Leaves& leaves, const SweepPlan& plan, float runouts);

/// Sets each value to the payoffs of a showdown on a full board, summed over the pockets that share no card with it,
/// and those of the partners to the value of a fold there.
void EvaluateRiverShowdowns(const Leaves& leaves, const SweepPlan& plan);

/// Adds to each value the leaf's `payoff` × the product of the matrix and the reach.
void AddMatrixProducts(const Leaves& leaves, const RunoutMatrix& matrix, float ConfrontationEvs::*payoff);

}  // namespace quandrel
