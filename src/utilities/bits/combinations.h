#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "utilities/bits/bit_indices.h"

namespace quandrel {

/// All subsets of `k` out of `n` <= 64 positions as masks, ordered like their ascending index lists: 0011, 0101, 1001,
/// 0110, ... When `n` or `k` is 0 there is one, the empty mask. The list is made once and never freed.
std::span<const uint64_t> GenerateMasks(int n, int k);

/// 1 for `n` below 1. It wraps above 20.
int64_t Factorial(int n);

/// Positions to leave out of a combination.
struct SkipMask {
  uint64_t Skip = 0;

  /// Spreads a mask over the positions that are not skipped: 0b11 becomes 0b101 when 0b010 is skipped.
  constexpr uint64_t Expand(uint64_t mask) const {
    for (const int position : BitIndices(Skip)) {
      const uint64_t below = (uint64_t{1} << position) - 1;
      mask = (mask & ~below) << 1 | (mask & below);
    }
    return mask;
  }

  std::string ToString() const;
};

/// The masks of `GenerateMasks` for a positive `n` and `k`.
class Combinations {
 public:
  Combinations(int n, int k);

  size_t size() const { return items_.size(); }
  uint64_t operator[](size_t index) const { return items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  std::string ToString() const;

 private:
  int n_;
  int k_;
  std::span<const uint64_t> items_;
};

/// Combinations of the positions that `Skip` leaves.
struct SkippedCombinations {
  quandrel::Combinations Combinations;
  SkipMask Skip;

  size_t size() const { return Combinations.size(); }
  uint64_t operator[](size_t index) const { return Skip.Expand(Combinations[index]); }

  std::string ToString() const;
};

}  // namespace quandrel
