#pragma once

#include <string>

#include "static/tree/structure_meta.h"
#include "static/tree/tree_node.h"

namespace quandrel {

/// A node of the betting tree with its links.
struct StructureNode : TreeNode<StructureNode> {
  StructureMeta Meta;

  bool IsOwnedBy(Owner owner) const { return Meta.Owner == owner; }
  bool StartsSegment() const { return Meta.IsSemiRoot(); }
  bool EndsSegment() const { return Meta.IsSemiLeaf(); }

  /// The decision that led here and the action taken; empty when the parent is no decision.
  Edge DecidingParent() const { return Parent && Parent->Meta.Owner ? IndexInParent() : Edge{}; }

  /// The node, from here up, that the owner's latest action led to; null if they have not acted.
  const StructureNode* FindAncestor(Owner owner) const;

  std::string ToString() const;
};

}  // namespace quandrel
