/*
 * Looks a river up in the provider's own backup, and only for nodes in the river phase.
 */
#include "engine/activity/accessor_provider.h"

#include "solver/accessor/river_runouts_backup.h"

namespace quandrel {

std::shared_ptr<const RiverData> ISolverAccessorProvider::FindRiverData(const StructureMeta& node,
                                                                        Runouts runouts) const {
  const std::shared_ptr<const RiverRunoutsBackup> backup =
      node.Phase == Phase::River ? GetRiverRunoutsBackup() : nullptr;
  const RiverData* data = backup ? backup->Find(runouts) : nullptr;
  // Points at the entry but shares ownership of the whole backup, so the entry outlives the
  // caller's hold on the provider.
  return data ? std::shared_ptr<const RiverData>(backup, data) : nullptr;
}

}  // namespace quandrel
