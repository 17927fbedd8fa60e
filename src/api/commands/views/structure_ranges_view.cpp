#include "api/commands/views/structure_ranges_view.h"

#include <algorithm>
#include <limits>

#include "api/commands/views/viewed_node.h"
#include "engine/activity/accessor_provider.h"
#include "solver/accessor/river_runouts_backup.h"
#include "solver/accessor/street_info_builder.h"
#include "solver/locks/strategy_lock_container.h"

namespace quandrel {
namespace {

/// Empty where the solution has no summary of the node.
std::vector<float> StoredFrequencies(const ISolverAccessorProvider& solution, const StructureMeta& node,
                                     Runouts runouts) {
  const std::shared_ptr<const RiverData> river = solution.FindRiverData(node, runouts);
  if (!river) return {};
  const std::span<const float> frequencies = river->GetStrategy(node.Index);
  return {frequencies.begin(), frequencies.end()};
}

/// A node of the runouts' streets is locked where its solve plays a lock; one of a later street wherever an entry may
/// lock it on the runouts that follow.
std::vector<int> LockedNodes(const StrategyLockContainer& locks, const CfrStaticBuilder& builder, Runouts runouts) {
  std::vector<int> nodes;
  for (const LockEntry& entry : locks.LocksEntries()) {
    const StructureNode& node = FindViewedNode(builder.Tree(), entry.NodeId);
    const bool is_locked = node.Meta.Phase <= runouts.Phase()
                               ? node.Meta.Owner && locks.LockedRowsAt(node.Meta, runouts, builder).has_value()
                               : locks.Covers(entry.RunoutsFilter, runouts);
    if (is_locked) nodes.push_back(node.Index);
  }
  std::ranges::sort(nodes);
  const auto repeated = std::ranges::unique(nodes);
  nodes.erase(repeated.begin(), repeated.end());
  return nodes;
}

}  // namespace

std::optional<GetStructureRangesApi::Result> ViewStructureRanges(const ISolverAccessorProvider& solution,
                                                                 const GetStructureRangesApi::Input& input) {
  const std::shared_ptr<const CfrStatic> cfr_static = solution.Static();
  if (!cfr_static) return std::nullopt;
  const StructureTree& tree = cfr_static->Tree();
  const Runouts runouts = LocateViewed(*cfr_static, Runouts::Parse(input.Runouts), Phase::Flop).Runouts;
  const std::shared_ptr<const ISolverAccessor> accessor = solution.GetAccessorForRunouts(runouts);
  if (!accessor) return std::nullopt;

  GetStructureRangesApi::Result result;
  auto& probabilities = result.Probabilities.emplace(tree.Count(), std::numeric_limits<double>::quiet_NaN());
  // On this thread: a read may wait for the solver or for a file, which no scheduled work may.
  for (int index = 0; index < tree.Count(); ++index) {
    const StructureMeta& node = tree[index].Meta;
    if (!node.Owner) continue;
    std::vector<float> frequencies;
    if (input.RunoutsMode) frequencies = StoredFrequencies(solution, node, runouts);
    if (frequencies.empty()) {
      frequencies = StreetInfoBuilder(*accessor, node, runouts).GetStrategyAggregated().value_or(frequencies);
    }
    for (size_t action = 0; action < std::min(frequencies.size(), node.Children.size()); ++action) {
      probabilities[node.Children[action]] = frequencies[action];
    }
  }
  if (const auto locks = solution.StrategyLock())
    result.Locked = LockedNodes(*locks, *cfr_static->GetBuilder(), runouts);
  return result;
}

}  // namespace quandrel
