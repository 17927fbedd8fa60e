#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/pocket.h"
#include "cards/suit_isomorphism.h"

namespace quandrel {

/// A player's pockets on a board, gathered into groups that differ only by a suit symmetry and so play alike.
struct Convolution {
  CardsSet Board;
  SuitIsomorphism SuitSymmetry;
  std::vector<Pocket> From;
  std::vector<std::vector<Pocket>> Groups;  ///< In the order of their first members, which represent them.

  /// Of `symmetry`, only the swaps that leave the board unchanged count.
  static Convolution Create(CardsSet board, std::vector<Pocket> pockets, SuitIsomorphism symmetry);

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const Convolution&) const = default;
};

}  // namespace quandrel
