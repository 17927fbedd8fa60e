/*
 * Keeps for each suit a bit set of the suits it may still become, and narrows these sets as suits
 * are fixed. The constructor builds the sets from the symmetry, the `Fix` calls hand out the
 * lowest candidates in call order, and `Resolve` settles the rest into a permutation.
 */
#include "cards/suit_canonicalizer.h"

#include <bit>

#include "utilities/preconditions.h"

namespace quandrel {

SuitCanonicalizer::SuitCanonicalizer(SuitIsomorphism symmetry) {
  for (const Suit suit : Deck::Suits) candidates_[ToIndex(suit)] = 1 << ToIndex(suit);
  for (int i = 0; i < kSuitPairCount; ++i) {
    if (!(symmetry.Value() >> i & 1)) continue;
    const SuitBits group = candidates_[ToIndex(kSuitPairs[i].First)] | candidates_[ToIndex(kSuitPairs[i].Second)];
    for (SuitBits& candidates : candidates_) {
      // Any suit that overlaps the group takes all of it, so chained swaps merge: c~d and then d~h
      // leaves c, d and h with 0111 each.
      if (candidates & group) candidates = group;
    }
  }
}

SuitCanonicalizer& SuitCanonicalizer::FixSuits(std::initializer_list<Suit> suits) {
  SuitBits bits = 0;
  for (const Suit suit : suits) bits |= 1 << ToIndex(suit);
  Fix(bits);
  return *this;
}

SuitCanonicalizer& SuitCanonicalizer::FixCards(CardsSet cards) {
  std::array<SuitBits, kRankCount> suits_by_rank{};
  for (const Card card : cards) suits_by_rank[ToIndex(card.Rank())] |= 1 << ToIndex(card.Suit());
  for (int rank = kRankCount - 1; rank >= 0; --rank) Fix(suits_by_rank[rank]);
  return *this;
}

SuitMapper SuitCanonicalizer::Resolve() {
  std::array<Suit, kSuitCount> targets;
  for (int suit = 0; suit < kSuitCount; ++suit) {
    // Suits fixed together still share their candidates; fixing them singly leaves one bit each.
    Fix(1 << suit);
    targets[suit] = Deck::Suits[std::countr_zero(candidates_[suit])];
  }
  return SuitMapper::FromPermutation(targets);
}

void SuitCanonicalizer::Fix(SuitBits suits) {
  while (suits) {
    const SuitBits candidates = candidates_[std::countr_zero(suits)];
    SuitBits bucket = 0;
    for (int suit = 0; suit < kSuitCount; ++suit) {
      if (candidates_[suit] == candidates) bucket |= suits & (1 << suit);
    }
    suits ^= bucket;
    Narrow(bucket, candidates);
  }
}

/// Reserves for the suits as many of their lowest candidates as they need.
void SuitCanonicalizer::Narrow(SuitBits suits, SuitBits candidates) {
  const int count = Preconditions::AtMost(std::popcount(suits), std::popcount(candidates), "bucketCount");
  SuitBits others = candidates;
  // Each step clears the lowest set bit: for two suits with candidates 1110, `others` ends as 1000
  // and 0110 is reserved.
  for (int i = 0; i < count; ++i) others &= others - 1;
  const SuitBits reserved = candidates ^ others;
  for (int suit = 0; suit < kSuitCount; ++suit) {
    candidates_[suit] = suits >> suit & 1 ? reserved : candidates_[suit] & ~reserved;
  }
}

}  // namespace quandrel
