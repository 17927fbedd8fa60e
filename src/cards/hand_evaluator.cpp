#include "cards/hand_evaluator.h"

#include <algorithm>
#include <bit>

// Ranks come in two layouts here: a mask has rank r at bit r, and "fields" have it at bit 2r, as in a rank key.
namespace quandrel {
namespace {

using enum HandValueKind;

constexpr uint32_t kLowBitOfEachField = 0x1555555;

constexpr uint32_t ToFields(uint32_t mask) {
  mask = (mask | mask << 8) & 0x00FF00FF;
  mask = (mask | mask << 4) & 0x0F0F0F0F;
  mask = (mask | mask << 2) & 0x33333333;
  return (mask | mask << 1) & 0x55555555;
}

/// The `kCount` highest set bits, or as many as there are.
template <int kCount = 1>
constexpr uint32_t Highest(uint32_t bits) {
  const uint32_t top = bits & (0x80000000 >> std::countl_zero(bits | 1));
  if constexpr (kCount == 1) {
    return top;
  } else {
    return top | Highest<kCount - 1>(bits ^ top);
  }
}

/// The top rank of the best straight in a mask, as fields; 0 without one.
constexpr uint32_t StraightTop(uint32_t mask) {
  const uint32_t with_low_ace = mask << 1 | mask >> ToIndex(Rank::Ace);
  const uint32_t two_in_a_row = with_low_ace & with_low_ace << 1;
  const uint32_t tops = (two_in_a_row & two_in_a_row << 2 & with_low_ace << 4) >> 1;
  return tops ? ToFields(Highest(tops)) : 0;
}

/// The mask of a suit if it holds five cards or more, else 0.
constexpr uint32_t IfFlush(uint32_t mask) {
  uint32_t beyond_four = mask;
  for (int i = 0; i < 4; ++i) beyond_four &= beyond_four - 1;
  return beyond_four ? mask : 0;
}

/// `present`, `paired` and `trips` are the fields of the ranks held at least once, twice and three times.
HandValue EvaluateTripsOrLess(uint32_t present, uint32_t paired, uint32_t trips) {
  if (trips) return {Trips, 3 * trips, Highest<2>(present ^ trips)};
  if (!paired) return {HighCard, 0, Highest<5>(present)};
  if (!(paired & (paired - 1))) return {OnePair, 2 * paired, Highest<3>(present ^ paired)};
  const uint32_t two_pair = Highest<2>(paired);
  return {TwoPair, 2 * two_pair, Highest(present ^ two_pair)};
}

}  // namespace

HandValue HandEvaluator::Evaluate(HandCards hand) {
  if (!hand.IsValid()) return {};
  const uint32_t c = hand.Cards.RanksOf(Suit::Clubs), d = hand.Cards.RanksOf(Suit::Diamonds);
  const uint32_t h = hand.Cards.RanksOf(Suit::Hearts), s = hand.Cards.RanksOf(Suit::Spades);
  const uint32_t ranks = c | d | h | s;

  const uint32_t flush = std::max({IfFlush(c), IfFlush(d), IfFlush(h), IfFlush(s)});
  if (const uint32_t top = flush ? StraightTop(flush) : 0) return {StraightFlush, top, 0};
  if (const uint32_t quads = Highest(c & d & h & s)) return {Quads, ToFields(quads), ToFields(Highest(ranks ^ quads))};

  // Without quads no field of the key has carried.
  const auto key = static_cast<uint32_t>(hand.RankKey);
  const uint32_t paired = key >> 1 & kLowBitOfEachField;
  const uint32_t trips = Highest(key & paired);
  if (trips && paired != trips) return {FullHouse, 3 * trips, 2 * Highest(paired ^ trips)};
  if (flush) return {Flush, ToFields(Highest<5>(flush)), 0};
  if (const uint32_t top = StraightTop(ranks)) return {Straight, top, 0};
  return EvaluateTripsOrLess((key & kLowBitOfEachField) | paired, paired, trips);
}

}  // namespace quandrel
