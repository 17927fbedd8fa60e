#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cards/pocket.h"
#include "cards/suit_pair.h"

namespace quandrel {

/// A permutation of the suits, as a set of swaps: bit i for `kSuitPairs[i]`, applied from the lowest bit up.
class SuitMapper {
 public:
  static const SuitMapper Identity;

  /// One mapper for each permutation: those of fewer swaps first, and then in lexicographic order of the permutations.
  static const std::array<SuitMapper, 24> All;

  constexpr SuitMapper() = default;
  constexpr explicit SuitMapper(uint8_t value) : value_(value) {}

  /// The mapper that exchanges two suits; the identity if they are the same.
  static constexpr SuitMapper Swap(Suit a, Suit b) {
    for (int i = 0; i < kSuitPairCount; ++i) {
      if (kSuitPairs[i] == SuitPair{a, b} || kSuitPairs[i] == SuitPair{b, a}) return SuitMapper(1 << i);
    }
    return {};
  }

  /// The swap that turns one card into the other; none if their ranks differ.
  static constexpr std::optional<SuitMapper> FromSameRank(Card a, Card b) {
    return a.Rank() == b.Rank() ? std::optional(Swap(a.Suit(), b.Suit())) : std::nullopt;
  }

  /// The mapper that takes suit i to `suits[i]`. Each of the four suits must be there.
  static SuitMapper FromPermutation(std::span<const Suit> suits);

  /// The first mapper of `All` that turns `from` into `to`.
  static std::optional<SuitMapper> Find(CardsSet from, CardsSet to);

  constexpr uint8_t Value() const { return value_; }

  /// Whether it is one of `All`. The other sets of swaps spell the same permutations in other ways.
  bool IsConsistent() const;

  constexpr Suit Map(Suit suit) const {
    for (int i = 0; i < kSuitPairCount; ++i) {
      if (value_ >> i & 1) suit = kSuitPairs[i].Swap(suit);
    }
    return suit;
  }

  constexpr Card Map(Card card) const { return {card.Rank(), Map(card.Suit())}; }
  CardsSet Map(CardsSet cards) const;
  Pocket Map(Pocket pocket) const { return PokerPockets::GetPocket(Map(pocket.Card1()), Map(pocket.Card2())); }

  /// The mapper that undoes this one.
  SuitMapper Inverse() const;

  /// The swaps: "cd|hs".
  std::string Text() const;
  std::string ToString() const;

  bool operator==(const SuitMapper&) const = default;
  friend constexpr size_t hash_value(SuitMapper mapper) { return mapper.value_; }

 private:
  uint8_t value_ = 0;
};

inline constexpr SuitMapper SuitMapper::Identity{};

}  // namespace quandrel
