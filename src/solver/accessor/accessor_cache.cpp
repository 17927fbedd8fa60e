/*
 * Copies a few nodes of a solution into one structure. Around picks the nodes, Add notes them as
 * pairs of index and runouts, and Build reads them in index order through ReadNode. The requests
 * form a set, so neighbourhoods that overlap are not read twice.
 */
#include "solver/accessor/accessor_cache.h"

#include "solver/accessor/street_info_builder.h"
#include "static/street/street_values.h"

namespace quandrel {
namespace {

AccessorCache::Node ReadNode(StreetInfoBuilder info) {
  const Street& street = *info.GetStreet();
  AccessorCache::Node node{.Runouts = street.Runouts, .Strategy = info.GetStrategy()};
  for (const Owner owner : kOwners) {
    node.Cumulatives[owner] = info.GetCumulative(owner);
    node.Counterfactuals[owner] = info.GetCounterfactual(owner);
    // A player's weights and equities are computed against the opponent's reach, so they are
    // missing when that is, even if the player's own reach is there.
    if (const std::optional<Cumulative>& faced = info.GetCumulative(Opponent(owner))) {
      node.Weights[owner] = ComputeValues(street, *faced, owner);
      node.Equities[owner] = ComputeEquities(street, *faced, owner);
    }
  }
  return node;
}

}  // namespace

AccessorCache AccessorCache::Around(const ISolverAccessor& accessor, const StructureNode& node,
                                    const RunoutsLocator::Location& location) {
  AccessorCacheBuilder builder(accessor, location.Mapper);
  builder.Add(&node, location.Runouts);
  // The nodes above only add to what is known of it, and the root of a subtree has them only from the solution that
  // holds the rest of the game, which may be lost.
  const auto add_if_answered = [&](const StructureNode* above) {
    if (above && !accessor.GetError(above->Meta, location.Runouts)) builder.Add(above, location.Runouts);
  };
  add_if_answered(node.Parent);
  for (const Owner owner : kOwners) add_if_answered(node.FindAncestor(owner));
  // Adding the child itself also brings in the nodes that follow it on the next street.
  if (node.Meta.Type == StructureType::Draw) builder.Add(node.Children.front(), location.Runouts);
  return builder.Build();
}

AccessorCacheBuilder& AccessorCacheBuilder::Add(const StructureNode* node, Runouts runouts) {
  if (!node) return *this;
  requests_.emplace(node->Index, runouts);
  for (const StructureNode* child : node->Children) {
    // A child that the accessor refuses is dropped here, since Build would raise its error and
    // lose the whole cache.
    if (!accessor_.GetError(child->Meta, runouts)) requests_.emplace(child->Index, runouts);
  }
  return *this;
}

AccessorCache AccessorCacheBuilder::Build() const {
  AccessorCache cache{.StaticBuilder = accessor_.Static()->GetBuilder(), .SuitMapper = suit_mapper_};
  for (const auto& [index, runouts] : requests_) {
    Preconditions::IsTrue(cache.Runouts.Matches(runouts), "Runouts.Matches(runouts)");
    if (runouts.Count() > cache.Runouts.Count()) cache.Runouts = runouts;

    const StructureMeta& node = Preconditions::NotNull(accessor_.Static()->Tree().MetaAt(index), "node");
    // Stands before ThrowIfError, so a node beyond the runouts is passed over without raising
    // anything. Of two runouts for one index, the first in set order that gives a street is kept.
    if (!runouts.TryGetForPhase(node.Phase) || cache.Nodes.contains(index)) continue;
    accessor_.ThrowIfError(node, runouts);
    const StreetInfoBuilder info(accessor_, node, runouts);
    if (info.GetStreet()) cache.Nodes.emplace(index, ReadNode(info));
  }
  return cache;
}

std::string AccessorCacheBuilder::ToString() const {
  return ToStringHelper("AccessorCacheBuilder").Add(requests_).ToString();
}

}  // namespace quandrel
