#pragma once

#include <span>
#include <vector>

#include "cards/suit_mapper.h"
#include "static/street/street_pockets.h"

namespace quandrel::PokerPockets {

/// Puts `rows`, each with a value for every pocket of `source`, into the order of `target`. A pocket takes the value of
/// its image under `mapper`, or 0 if the source has none.
std::vector<float> MapBySuits(std::span<const float> rows, const StreetPockets& source, std::span<const Pocket> target,
                              SuitMapper mapper = {});

}  // namespace quandrel::PokerPockets
