#pragma once

#include <span>
#include <string>
#include <vector>

#include "cards/hand_value.h"
#include "cards/pocket.h"

namespace quandrel {

/// A board with the showdown values of the pockets that can be held on it.
class Community {
 public:
  /// Evaluates those of `pockets` that share no card with the board. A pocket may be listed twice.
  Community(CardsSet board, std::span<const Pocket> pockets);

  CardsSet Board() const { return board_; }

  /// No value for a pocket that was not listed or that the board rules out.
  HandValue GetHandValue(Pocket pocket) const { return values_[pocket.Index()]; }
  bool Contains(Pocket pocket) const { return GetHandValue(pocket) != HandValue(); }

  std::string ToString() const { return board_.ToString(); }

 private:
  CardsSet board_;
  std::vector<HandValue> values_;  ///< By pocket index.
};

}  // namespace quandrel
