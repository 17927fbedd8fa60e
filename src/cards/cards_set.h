#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "utilities/phase.h"

namespace quandrel {

class Pocket;

/// A set of cards as a mask of their `Card::Bit`s. It lists its cards in that order: clubs from two to ace, and so on.
class CardsSet {
 public:
  class Iterator;

  static const CardsSet Empty;
  static const CardsSet Full;

  constexpr CardsSet() = default;

  /// Refuses a mask with a bit that is no card's.
  constexpr explicit CardsSet(uint64_t mask) : mask_(mask) {
    if (mask >> kCardCount) Refuse(mask);
  }

  static constexpr CardsSet FromCard(std::optional<Card> card) { return Trusted(card ? card->Mask() : 0); }

  /// The set of a sequence of cards or of optional cards.
  template <class Cards = std::initializer_list<Card>>
  static constexpr CardsSet FromCards(const Cards& cards) {
    CardsSet set;
    for (const auto& card : cards) set |= FromCard(card);
    return set;
  }

  /// The cards of `PokerPockets::ParseCards`; a text that it cannot read is a `PreconditionException`.
  static CardsSet Parse(std::string_view text);

  constexpr uint64_t Mask() const { return mask_; }
  constexpr int Count() const { return std::popcount(mask_); }
  constexpr bool IsEmpty() const { return mask_ == 0; }
  constexpr bool Contains(Card card) const { return mask_ & card.Mask(); }

  /// Whether the two share no card.
  constexpr bool Compatible(CardsSet other) const { return !(mask_ & other.mask_); }
  constexpr bool Compatible(Pocket pocket) const;

  /// The ranks held in one suit: bit r for the rank of index r.
  constexpr uint32_t RanksOf(Suit suit) const {
    return (mask_ >> (ToIndex(suit) * kRankCount)) & ((1U << kRankCount) - 1);
  }

  /// The street of a board of this many cards. More than five is an `ArgumentException`.
  quandrel::Phase Phase() const;

  /// Every set of `count` cards that contains this one, in lexicographic order of the added bits.
  std::vector<CardsSet> ExtendTo(int count) const;

  constexpr CardsSet operator|(CardsSet other) const { return Trusted(mask_ | other.mask_); }
  constexpr CardsSet operator|(Card card) const { return Trusted(mask_ | card.Mask()); }
  constexpr CardsSet operator&(CardsSet other) const { return Trusted(mask_ & other.mask_); }
  constexpr CardsSet operator-(CardsSet other) const { return Trusted(mask_ & ~other.mask_); }
  constexpr CardsSet& operator|=(CardsSet other) { return *this = *this | other; }

  constexpr Iterator begin() const;
  constexpr Iterator end() const;

  /// The cards' texts with nothing between them: "2cAc4d".
  std::string ToString() const;

  auto operator<=>(const CardsSet&) const = default;
  friend constexpr size_t hash_value(CardsSet cards) { return cards.mask_ ^ (cards.mask_ >> 32); }

 private:
  [[noreturn]] static void Refuse(uint64_t mask);

  static constexpr CardsSet Trusted(uint64_t mask) {
    CardsSet set;
    set.mask_ = mask;
    return set;
  }

  uint64_t mask_ = 0;
};

inline constexpr CardsSet CardsSet::Empty{};
inline constexpr CardsSet CardsSet::Full{(uint64_t{1} << kCardCount) - 1};

class CardsSet::Iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Card;
  using reference = Card;
  using pointer = void;
  using difference_type = int;

  constexpr Iterator() = default;
  constexpr explicit Iterator(uint64_t remaining) : remaining_(remaining) {}

  constexpr Card operator*() const { return Deck::CardsByBit[std::countr_zero(remaining_)]; }
  constexpr Iterator& operator++() { return *this = Iterator(remaining_ & (remaining_ - 1)); }
  constexpr Iterator operator++(int) {
    const Iterator before = *this;
    ++*this;
    return before;
  }

  bool operator==(const Iterator&) const = default;

 private:
  uint64_t remaining_ = 0;
};

constexpr CardsSet::Iterator CardsSet::begin() const { return Iterator(mask_); }
constexpr CardsSet::Iterator CardsSet::end() const { return {}; }

namespace PokerPockets {

/// What may stand between the items of a card text or a range text.
inline constexpr std::string_view kSeparators = " ,;";

/// The cards of a text such as "AcKd Qh", in its order; "NO" and "No" stand for no card. None if it is malformed.
std::optional<std::vector<std::optional<Card>>> ParseCards(std::optional<std::string_view> text);

}  // namespace PokerPockets
}  // namespace quandrel
