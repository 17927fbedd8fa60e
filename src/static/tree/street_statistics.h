#pragma once

#include <cstdint>

#include "cards/pockets_range.h"
#include "static/tree/phase_container.h"
#include "utilities/pair.h"

namespace quandrel {

/// The bytes of one per-pocket vector, summed over all runouts of a street.
struct StreetStatistics {
  PhaseContainer<Pair<int64_t>> StreetCountStrategy;
  PhaseContainer<int64_t> StreetCountWork;  ///< Of the player with more pockets.

  static StreetStatistics Create(CardsSet flop, const Pair<PocketsRange>& ranges);

  bool operator==(const StreetStatistics&) const = default;
  BOOST_DESCRIBE_CLASS(StreetStatistics, (), (StreetCountStrategy, StreetCountWork), (), ())
};

}  // namespace quandrel
