/*
 * Marks the nodes a calculation covers: the base node's subtree and its ancestors back to the
 * first street.
 */
#include "static/tree/tree_filter.h"

#include <algorithm>

#include "static/tree/structure_tree.h"

namespace quandrel {

TreeFilter::TreeFilter(int base_id, quandrel::Runouts runouts, const StructureTree& tree, Path path)
    : base_id_(base_id), runouts_(runouts), nodes_(tree.Count()) {
  const StructureNode& base = tree[Preconditions::InRange(base_id, 0, tree.Count() - 1, "baseId")];
  const Phase first = path == Path::FromRoot ? Phase::Flop : base.Meta.Phase;
  root_runouts_ = runouts.ForPhase(first);
  // Streets never get later on the way up, so the walk can stop early. With `FromBaseStreet`, a
  // turn base stops at the draw, which belongs to the flop.
  for (const StructureNode* node = base.Parent; node && node->Meta.Phase >= first; node = node->Parent) {
    nodes_[node->Index] = true;
  }
  for (const StructureNode* node : base.SelfAndDescendants()) nodes_[node->Index] = true;
  // An empty mask is how `AcceptsAll` recognizes full coverage.
  if (std::ranges::count(nodes_, false) == 0) nodes_.clear();
}

std::string TreeFilter::ToString() const {
  return ToStringHelper("TreeFilter")
      .Add(base_id_)
      .AddNamed("Runouts", runouts_)
      .AddNamed("RootRunouts", root_runouts_)
      .ToString();
}

}  // namespace quandrel
