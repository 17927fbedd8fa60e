/*
 * Climbs the parent links to a player's latest action, and prints a node with its neighbours.
 */
#include "static/tree/structure_node.h"

namespace quandrel {

const StructureNode* StructureNode::FindAncestor(Owner owner) const {
  // The owner is tested on the parent, so the result is the child their action led to, not the
  // decision.
  return FindSelfOrAncestor([&](const StructureNode& node) { return node.Parent && node.Parent->IsOwnedBy(owner); });
}

std::string StructureNode::ToString() const {
  std::vector<std::string> children;
  for (const StructureNode* child : Children) {
    children.push_back(child->Meta.ActionCode + "#" + std::to_string(child->Index));
  }
  ToStringHelper text("");
  text.Add("#" + std::to_string(Index)).Add(Meta.Type).Add(Meta.Code).Add(children);
  if (Parent) text.Add("^#" + std::to_string(Parent->Index));
  return text.ToString();
}

}  // namespace quandrel
