#pragma once

#include <optional>
#include <string>

#include "static/cfr_static.h"

// The node and the cards that a host names in a query, checked against the solution. What does not fit raises
// `PreconditionException`.
namespace quandrel {

/// No id names the root.
const StructureNode& FindViewedNode(const StructureTree& tree, const std::optional<std::string>& node_id);

/// Where the solution keeps these runouts; none for cards that it does not deal.
std::optional<RunoutsLocator::Location> TryLocateViewed(const CfrStatic& cfr_static, Runouts runouts);

/// The same for runouts that must be there, and must lead at least to `phase`.
RunoutsLocator::Location LocateViewed(const CfrStatic& cfr_static, Runouts runouts, Phase phase);

}  // namespace quandrel
