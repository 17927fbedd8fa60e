/*
 * Unpacks a hand value's word into lists of ranks and prints them as text, with one helper reading
 * both the ranks that make the hand and the kickers.
 */
#include "cards/hand_value.h"

#include <algorithm>

#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

// Reads 13 two-bit counts and ignores all higher bits, so callers need not mask. A 2 in the
// queen's field, bits 20 and 21, gives Q, Q.
std::vector<Rank> ListRanks(uint64_t counts) {
  std::vector<Rank> ranks;
  for (int rank = kRankCount - 1; rank >= 0; --rank) {
    ranks.insert(ranks.end(), (counts >> (2 * rank)) & 3, Deck::Ranks[rank]);
  }
  return ranks;
}

// Equal ranks must be adjacent, as each step skips a whole run: K, K, 7 gives "[K*2,7]".
std::string ListText(const std::vector<Rank>& ranks) {
  std::vector<std::string> items;
  for (size_t i = 0, count = 0; i < ranks.size(); i += count) {
    count = std::ranges::count(ranks, ranks[i]);
    items.push_back(ToChar(ranks[i]) + (count > 1 ? "*" + std::to_string(count) : ""));
  }
  return "[" + JoinToString(items, ",") + "]";
}

}  // namespace

std::vector<Rank> HandValue::PrimaryRanks() const { return ListRanks(value_ >> kRanksBits); }
std::vector<Rank> HandValue::KickerRanks() const { return ListRanks(value_); }

std::string HandValue::ToString() const {
  if (value_ == 0) return "<<undefined>>";
  const std::vector<Rank> kickers = KickerRanks();
  return ToStringSafe(Kind()) + ListText(PrimaryRanks()) + (kickers.empty() ? "" : "; " + ListText(kickers));
}

}  // namespace quandrel
