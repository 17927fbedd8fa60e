/*
 * Finds which of the six suit swaps leave cards or pockets unchanged, and turns such a set of
 * swaps into groups of suits. `Of` and `OfAll` only supply the test that `Where` runs on each
 * swap.
 */
#include "cards/suit_isomorphism.h"

#include <algorithm>

#include "cards/pocket_set.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

using Group = std::vector<Suit>;

bool Contains(const Group& group, Suit suit) { return std::ranges::find(group, suit) != group.end(); }

/// Adds `suit` to the first group that has `member`, if there is one.
bool JoinGroupOf(Suit member, Suit suit, std::vector<Group>& groups) {
  const auto found = std::ranges::find_if(groups, [&](const Group& group) { return Contains(group, member); });
  if (found == groups.end()) return false;
  if (!Contains(*found, suit)) found->push_back(suit);
  return true;
}

}  // namespace

SuitIsomorphism SuitIsomorphism::Of(CardsSet cards) {
  return Where([&](SuitMapper swap) { return swap.Map(cards) == cards; });
}

SuitIsomorphism SuitIsomorphism::OfAll(std::span<const Pocket> pockets) {
  const PocketSet set(pockets);
  return Where([&](SuitMapper swap) {
    // A swap is one-to-one, so it is enough that each image lies in the set. An empty list passes
    // every swap.
    return std::ranges::all_of(pockets, [&](Pocket pocket) { return set.Contains(swap.Map(pocket)); });
  });
}

bool SuitIsomorphism::IsValid() const {
  const std::vector<SuitPair> pairs = Pairs();
  return std::ranges::none_of(Deck::Suits, [&](Suit left_out) {
    // Three pairs avoid a given suit. Exactly two of them present means a~b and b~c without a~c.
    return std::ranges::count_if(pairs, [&](SuitPair pair) { return pair.Swap(left_out) == left_out; }) == 2;
  });
}

std::vector<SuitPair> SuitIsomorphism::Pairs() const {
  std::vector<SuitPair> pairs;
  for (int i = kSuitPairCount - 1; i >= 0; --i) {
    if (value_ >> i & 1) pairs.push_back(kSuitPairs[i]);
  }
  return pairs;
}

std::vector<Group> SuitIsomorphism::Groups() const {
  std::vector<Group> groups;
  for (const auto [a, b] : Pairs()) {
    if (!JoinGroupOf(a, b, groups) && !JoinGroupOf(b, a, groups)) groups.push_back({a, b});
  }
  for (const Suit suit : Deck::Suits) {
    // Joining a suit to its own group adds nothing, so this only tests whether it is already
    // placed.
    if (!JoinGroupOf(suit, suit, groups)) groups.push_back({suit});
  }
  return groups;
}

std::string SuitIsomorphism::ToString() const {
  std::string text;
  for (const Group& group : Groups()) {
    if (!text.empty()) text += '|';
    for (const Suit suit : group) text += ToChar(suit);
  }
  // Groups alone can't show a gap: c~h and c~d print "chd" even without d~h, so the pairs follow.
  return IsValid() ? text : text + ToStringSafe(Pairs());
}

}  // namespace quandrel
