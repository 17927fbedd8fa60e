#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/card.h"

namespace quandrel {

enum class HandValueKind { HighCard, OnePair, TwoPair, Trips, Straight, Flush, FullHouse, Quads, StraightFlush };

/// The showdown strength of a hand: the greater value wins and equal values tie. The default, 0, is no value.
///
/// From the top, the word holds the kind, the ranks that make the hand, and the kickers. Both sets of ranks are laid
/// out like `HandCards::RankKey`. A straight is given by its top rank, and quads by their rank, each counted once.
class HandValue {
 public:
  constexpr HandValue() = default;
  constexpr explicit HandValue(uint64_t value) : value_(value) {}
  constexpr HandValue(HandValueKind kind, uint32_t primary, uint32_t kickers)
      : value_(static_cast<uint64_t>(kind) << (2 * kRanksBits) | uint64_t{primary} << kRanksBits | kickers) {}

  constexpr uint64_t Value() const { return value_; }
  constexpr HandValueKind Kind() const { return static_cast<HandValueKind>(value_ >> (2 * kRanksBits)); }

  /// Highest first, each rank as often as it counts.
  std::vector<Rank> PrimaryRanks() const;
  std::vector<Rank> KickerRanks() const;

  /// "1[Q*2]; [A,K,7]" for a pair of queens.
  std::string ToString() const;

  auto operator<=>(const HandValue&) const = default;
  friend constexpr size_t hash_value(HandValue hand) { return hand.value_ ^ (hand.value_ >> 32); }

 private:
  static constexpr int kRanksBits = 2 * kRankCount;

  uint64_t value_ = 0;
};

}  // namespace quandrel
