#pragma once

#include <cstdint>

#include "cards/cards_set.h"

namespace quandrel {

/// The input of the evaluator: cards, and how many there are of each rank. Both are cheap to combine.
struct HandCards {
  static constexpr int32_t kInvalidKey = -1;

  CardsSet Cards;
  int32_t RankKey = 0;  ///< Bits 2r and 2r + 1 count the cards of rank r. A fourth card carries into the next field.

  static constexpr int32_t RankWeight(Rank rank) { return 1 << (2 * ToIndex(rank)); }

  static constexpr int32_t RankKeyOf(CardsSet cards) {
    int32_t key = 0;
    for (const Card card : cards) key += RankWeight(card.Rank());
    return key;
  }

  static constexpr HandCards Of(CardsSet cards) { return {cards, RankKeyOf(cards)}; }

  /// Invalid if either is, or if they share a card.
  static constexpr HandCards Combine(HandCards a, HandCards b) {
    const bool valid = a.IsValid() && b.IsValid() && a.Cards.Compatible(b.Cards);
    return {a.Cards | b.Cards, valid ? a.RankKey + b.RankKey : kInvalidKey};
  }

  constexpr bool IsValid() const { return RankKey != kInvalidKey; }

  bool operator==(const HandCards&) const = default;
};

}  // namespace quandrel
