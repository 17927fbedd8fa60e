/*
 * Finds a player's reach at a node by replaying the path from the flop down, and takes the shifts
 * off calculated values. CalculateCumulative reports a missing street or strategy as an empty
 * optional, which RequireCumulative turns into an exception.
 */
#include "calculator/node_values.h"

#include <algorithm>

namespace quandrel {

std::optional<Cumulative> CalculateCumulative(const StrategyContainer& strategies, const StructureMeta& node,
                                              Owner owner, Runouts runouts) {
  const CfrStatic& cfr_static = *strategies.Static();
  // Rules out a missing street before the walk, which uses the result of FindChild unchecked.
  if (!cfr_static.Streets().Find(runouts, node.Phase)) return std::nullopt;

  auto path = cfr_static.Tree()[node.Index].Ancestors();
  // The walk must go from the root down, since a draw changes the size and pocket order of the
  // reach that later strategies multiply.
  std::ranges::reverse(path);
  const Street* street = &cfr_static.Streets().Root();
  Cumulative reach = street->Meta->Weights[owner];
  for (const auto [parent, action] : path) {
    if (parent->Meta.Type == StructureType::Draw) {
      street = street->FindChild(runouts);
      Cumulative mapped(street->RangeSize(owner));
      street->Mappers[owner].Map(mapped, reach);
      reach = std::move(mapped);
    } else if (parent->IsOwnedBy(owner)) {
      // The other player's decisions leave the owner's reach alone, so a container without their
      // strategies will do.
      StrategyStreetContainer* set = strategies.GetStrategy(*street, owner);
      if (!set) return std::nullopt;
      (*set)[parent->Index].MultiplyInto(reach, action);
    }
  }
  return reach;
}

void ThrowNoAccessToCumulative(const StructureMeta& node, Owner owner, Runouts runouts) {
  throw ArgumentException("No access to cumulative " + node.ToString() + ", " + std::string(ToText(owner)) + ", " +
                          runouts.ToString());
}

Cumulative RequireCumulative(const StrategyContainer& strategies, const StructureMeta& node, Owner owner,
                             Runouts runouts) {
  std::optional<Cumulative> reach = CalculateCumulative(strategies, node, owner, runouts);
  if (!reach) ThrowNoAccessToCumulative(node, owner, runouts);
  return std::move(*reach);
}

Evs ToEvs(const EvsInternal& values, const StructureMeta& node, Owner owner, const StructureEvs& shifts) {
  // One shift serves the whole range: with a shift of 4, values 10 and 3 become 6 and -1.
  const float shift = shifts.GetShift(node.Index, owner);
  Evs evs(values);
  for (float& ev : evs) ev -= shift;
  return evs;
}

}  // namespace quandrel
