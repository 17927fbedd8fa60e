#pragma once

#include <optional>
#include <string>

#include "cards/pockets_range.h"
#include "cards/suit_isomorphism.h"
#include "static/street/street_pockets.h"
#include "utilities/pair.h"

namespace quandrel {

/// Both players' pocket lists on one board.
///
/// A list holds the pockets of the range that the board allows and that can meet some pocket of the opponent's range,
/// by ascending showdown value and then in the range's order. Saved solutions are laid out this way.
struct StreetMetaLite {
  CardsSet CommunityCards;
  SuitIsomorphism SuitSymmetry;  ///< The swaps under which pockets are grouped here.
  Pair<StreetPockets> Pockets;

  /// `symmetry` is that of the flop and the ranges. Each card of `runout` narrows it to the swaps that keep that card.
  static StreetMetaLite Create(CardsSet flop, CardsSet runout, const Pair<PocketsRange>& ranges,
                               std::optional<SuitIsomorphism> symmetry);

  int RangeSize(Owner owner) const { return Pockets[owner].Count(); }

  std::string ToString() const;
};

}  // namespace quandrel
