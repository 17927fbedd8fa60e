#pragma once

#include <optional>

#include "calculator/strategy_container.h"

namespace quandrel {

/// The owner's reach at a node under these strategies, in the pocket order of the node's own street. None when the
/// runouts lead to no street of the node's phase, or when the container lacks a strategy on the way there.
std::optional<Cumulative> CalculateCumulative(const StrategyContainer& strategies, const StructureMeta& node,
                                              Owner owner, Runouts runouts);

/// Raises `ArgumentException` "No access to cumulative " with the node, the player and the runouts of a reach that
/// cannot be had.
[[noreturn]] void ThrowNoAccessToCumulative(const StructureMeta& node, Owner owner, Runouts runouts);

/// The same reach, failing with `ArgumentException` "No access to cumulative …" where there is none.
Cumulative RequireCumulative(const StrategyContainer& strategies, const StructureMeta& node, Owner owner,
                             Runouts runouts);

/// Takes the node's shift off the calculator's values.
Evs ToEvs(const EvsInternal& values, const StructureMeta& node, Owner owner, const StructureEvs& shifts);

}  // namespace quandrel
