#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cards/pocket.h"
#include "utilities/pair.h"

namespace quandrel {

/// For each pocket of one player and each of the other: on how many ordered runouts of a flop or turn it wins or loses.
class ShowdownCounts {
 public:
  struct Outcome {
    int Won = 0;
    int Lost = 0;
  };

  ShowdownCounts(CardsSet board, Pair<std::span<const Pocket>> pockets);

  /// By positions in the two lists. Meaningless for two pockets that share a card.
  Outcome Of(Owner hero, int own, int other) const {
    const size_t cell = hero == Owner::IP ? own * stride_ + other : other * stride_ + own;
    return {wins_[hero][cell] * orders_, wins_[Opponent(hero)][cell] * orders_};
  }

 private:
  /// Strengths are above 0, which stands for a pocket that the runout rules out.
  void AddRunout(const Pair<std::vector<int16_t>>& strengths);

  size_t stride_;
  int orders_;                       ///< In how many orders the same cards can come.
  Pair<std::vector<int16_t>> wins_;  ///< Both have a row for each pocket of IP.
};

}  // namespace quandrel
