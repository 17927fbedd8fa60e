/*
 * Lists the pockets that each player can hold on a board, sorted by showdown value, and groups
 * those that the remaining suit swaps turn into each other.
 */
#include "static/street/street_meta_lite.h"

#include <algorithm>

#include "cards/community.h"
#include "static/street/convolution.h"

namespace quandrel {
namespace {

std::vector<Pocket> StreetPocketsFor(CardsSet board, const PocketsRange& range, const PocketsRange& opponent) {
  std::vector<Pocket> pockets = range.Pockets();
  const Community community(board, pockets);
  std::erase_if(pockets, [&](Pocket pocket) {
    // AsKs is dropped against a range of just AsAh, even if the board allows it, because the two
    // share a card.
    const auto can_meet = [pocket](PocketWeight other) { return pocket.Compatible(other.Pocket); };
    return !community.Contains(pocket) || std::ranges::none_of(opponent, can_meet);
  });
  // The sort must be stable, or pockets of equal value would lose the range's order.
  std::ranges::stable_sort(pockets, {}, [&](Pocket pocket) { return community.GetHandValue(pocket); });
  return pockets;
}

}  // namespace

StreetMetaLite StreetMetaLite::Create(CardsSet flop, CardsSet runout, const Pair<PocketsRange>& ranges,
                                      std::optional<SuitIsomorphism> symmetry) {
  const CardsSet board = flop | runout;
  SuitIsomorphism swaps = symmetry.value_or(SuitIsomorphism());
  // A dealt heart rules out the swaps that move hearts, so no group joins pockets that the board
  // tells apart. The flop needs no such step, as `symmetry` already keeps it.
  for (const Card card : runout) swaps = swaps & SuitIsomorphism::Of(CardsSet::FromCard(card));

  return {board, swaps, MakePair([&](Owner owner) {
            std::vector<Pocket> pockets = StreetPocketsFor(board, ranges[owner], ranges[Opponent(owner)]);
            if (swaps.IsEmpty()) return StreetPockets(pockets);
            return StreetPockets(Convolution::Create(board, std::move(pockets), swaps));
          })};
}

std::string StreetMetaLite::ToString() const { return ToStringHelper("StreetMetaLite").Add(CommunityCards).ToString(); }

}  // namespace quandrel
