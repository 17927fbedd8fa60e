#pragma once

#include <array>
#include <string>

#include "cards/card.h"

namespace quandrel {

/// Two different suits, the lower first.
struct SuitPair {
  Suit First;
  Suit Second;

  constexpr Suit Swap(Suit suit) const { return suit == First ? Second : suit == Second ? First : suit; }

  std::string ToString() const { return {ToChar(First), ToChar(Second)}; }

  bool operator==(const SuitPair&) const = default;
};

/// The order numbers the pockets of a hand class and the bits of `SuitMapper` and `SuitIsomorphism`.
inline constexpr std::array<SuitPair, 6> kSuitPairs = {{
    {Suit::Clubs, Suit::Diamonds},
    {Suit::Clubs, Suit::Hearts},
    {Suit::Clubs, Suit::Spades},
    {Suit::Diamonds, Suit::Hearts},
    {Suit::Diamonds, Suit::Spades},
    {Suit::Hearts, Suit::Spades},
}};

inline constexpr int kSuitPairCount = kSuitPairs.size();

}  // namespace quandrel
