/*
 * Checks what a host names in a query against the solution, and translates its cards into the
 * suits under which the solution keeps them.
 */
#include "api/commands/views/viewed_node.h"

#include "static/street/street_locator.h"

namespace quandrel {

const StructureNode& FindViewedNode(const StructureTree& tree, const std::optional<std::string>& node_id) {
  return Preconditions::NotNull(tree.NodeByKey(node_id), "node");
}

std::optional<RunoutsLocator::Location> TryLocateViewed(const CfrStatic& cfr_static, Runouts runouts) {
  // The locator of a solve with fixed cards knows only those, though it stands for their whole class too.
  const RunoutsLocator& locator = cfr_static.Streets().RunoutsLocator();
  // The first symmetry that leads to a kept street wins. Its mapper is returned with the mapped
  // runouts, since callers need it to translate pockets and cards the same way.
  for (const SuitMapper mapper : SuitMapper::All) {
    if (locator.IsSymmetry(mapper) && cfr_static.Streets().Find(runouts.Map(mapper))) {
      return RunoutsLocator::Location{runouts.Map(mapper), mapper};
    }
  }
  return std::nullopt;
}

RunoutsLocator::Location LocateViewed(const CfrStatic& cfr_static, Runouts runouts, Phase phase) {
  const std::optional<RunoutsLocator::Location> location = TryLocateViewed(cfr_static, runouts);
  if (!location) Preconditions::FailWith("runouts", runouts, " cannot be dealt");
  // Longer runouts pass, but a turn card alone is refused where the river is asked for.
  if (runouts.Phase() < phase) Preconditions::FailWith("runouts", runouts, " does not reach the ", phase);
  return *location;
}

}  // namespace quandrel
