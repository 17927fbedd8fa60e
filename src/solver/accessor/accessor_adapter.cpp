/*
 * Puts stored values and strategies behind one interface, with each query forwarded to the backup
 * or the container and a calculated fallback for reach.
 */
#include "solver/accessor/accessor_adapter.h"

#include "calculator/node_values.h"

namespace quandrel {

std::optional<Cumulative> AccessorAdapter::GetCumulative(const StructureMeta& node, Owner owner,
                                                         Runouts runouts) const {
  const Street* street = Static()->Streets().Find(runouts, node.Phase);
  // Tested before the backup is asked, so a street without a strategy for this owner gives nothing
  // even where the backup has a row.
  if (!street || !strategies_->GetStrategy(*street, owner)) return std::nullopt;
  if (const auto row = backup_->FindCumulative(*street, node.Index, owner)) return Cumulative(*row);
  return CalculateCumulative(*strategies_, node, owner, runouts);
}

std::optional<Counterfactual> AccessorAdapter::GetCounterfactual(const StructureMeta& node, Owner owner,
                                                                 Runouts runouts) const {
  return backup_->GetCounterfactual(node, owner, runouts);
}

std::optional<LocalRanges> AccessorAdapter::GetStrategy(const StructureMeta& node, Runouts runouts) const {
  return strategies_->GetLocalRanges(node, runouts);
}

}  // namespace quandrel
