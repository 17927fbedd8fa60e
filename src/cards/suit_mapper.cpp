/*
 * Converts between permutations of the suits and their encoding as swaps, and applies them to card
 * sets. `Decompose` gives each permutation one fixed encoding, on which `All`, `FromPermutation`
 * and `Inverse` rely.
 */
#include "cards/suit_mapper.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "utilities/preconditions.h"

namespace quandrel {
namespace {

using Permutation = std::array<Suit, kSuitCount>;

/// The swaps that sort a permutation, place by place, are the swaps that apply it.
constexpr SuitMapper Decompose(Permutation suits) {
  uint8_t swaps = 0;
  for (const Suit suit : Deck::Suits) {
    const auto place = std::ranges::find(suits, suit);
    if (place == suits.end()) throw UnmatchedValueException(ToStringSafe(suits));
    // The places before `suit` are already sorted, so the bits arise in ascending order, the order
    // in which `Map` applies them. For {d, h, c, s} the swaps are c-h and d-h, value 2 + 8 = 10. A
    // suit already in place adds no bit.
    swaps |= SuitMapper::Swap(suit, Deck::Suits[place - suits.begin()]).Value();
    std::swap(*place, suits[ToIndex(suit)]);
  }
  return SuitMapper(swaps);
}

}  // namespace

constexpr std::array<SuitMapper, 24> SuitMapper::All = [] {
  std::array<SuitMapper, 24> all;
  auto next = all.begin();
  for (int swap_count = 0; swap_count < kSuitCount; ++swap_count) {
    Permutation suits = Deck::Suits;
    do {
      const SuitMapper mapper = Decompose(suits);
      // Sorting four suits takes at most three swaps, so the passes find 1, 6, 11 and 6 mappers
      // and fill the 24 places exactly.
      if (std::popcount(mapper.Value()) == swap_count) *next++ = mapper;
    } while (std::ranges::next_permutation(suits).found);
  }
  return all;
}();

SuitMapper SuitMapper::FromPermutation(std::span<const Suit> suits) {
  Preconditions::Equal(suits.size(), kSuitCount, "suits.Length");
  return Decompose({suits[0], suits[1], suits[2], suits[3]});
}

std::optional<SuitMapper> SuitMapper::Find(CardsSet from, CardsSet to) {
  for (const SuitMapper mapper : All) {
    if (mapper.Map(from) == to) return mapper;
  }
  return std::nullopt;
}

// Value 3 (c-d, c-h) permutes like value 10 but is not in `All`, and `==` tells them apart.
bool SuitMapper::IsConsistent() const { return std::ranges::find(All, *this) != All.end(); }

CardsSet SuitMapper::Map(CardsSet cards) const {
  uint64_t mask = 0;
  for (const Suit suit : Deck::Suits) mask |= uint64_t{cards.RanksOf(suit)} << (ToIndex(Map(suit)) * kRankCount);
  return CardsSet(mask);
}

SuitMapper SuitMapper::Inverse() const {
  Permutation sources{};
  // The same swaps would have to run backwards, which the encoding can't express, so the reversed
  // permutation is decomposed anew.
  for (const Suit suit : Deck::Suits) sources[ToIndex(Map(suit))] = suit;
  return Decompose(sources);
}

std::string SuitMapper::Text() const {
  std::vector<SuitPair> swaps;
  for (int i = 0; i < kSuitPairCount; ++i) {
    if (value_ >> i & 1) swaps.push_back(kSuitPairs[i]);
  }
  return JoinToString(swaps, "|");
}

std::string SuitMapper::ToString() const {
  ToStringHelper text("SuitMapper");
  text.Add(value_);
  if (const std::string swaps = Text(); !swaps.empty()) text.Add(swaps);
  if (!IsConsistent()) text.AddNamed("IsConsistent()", false);
  return text.ToString();
}

}  // namespace quandrel
