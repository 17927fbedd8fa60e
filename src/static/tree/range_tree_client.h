#pragma once

#include <span>
#include <string>
#include <vector>

#include "static/tree/node_tree.h"
#include "static/tree/structure_node.h"

namespace quandrel {

/// A range tree as the internal API describes it. Its indexes may leave gaps.
struct RangeTreeBuilder {
  struct Node {
    int Index = 0;
    std::vector<int> Metas;  ///< Indexes of the betting tree.
    std::vector<int> Children;
  };

  std::vector<Node> Nodes;  ///< The root first, parents before their children.
  int NodesCount = 0;       ///< Above every index.
  quandrel::Owner Owner = quandrel::Owner::IP;
};

/// The nodes of the betting tree at which a player has one and the same range.
struct RangeTreeNode : TreeNode<RangeTreeNode> {
  std::vector<const StructureMeta*> StructureMetas;  ///< Never empty.

  std::string ToString() const;
};

/// The betting tree folded for one player, whose range changes only at their own decisions.
class RangeTreeClient : public NodeTree<RangeTreeClient, RangeTreeNode> {
 public:
  /// Raises `PreconditionException` unless `builder` is a tree that holds each node of `structure` exactly once.
  RangeTreeClient(const RangeTreeBuilder& builder, std::span<const StructureNode> structure);

  quandrel::Owner Owner() const { return owner_; }

  /// The range node that holds a node of the betting tree; null only for an index outside that tree.
  const RangeTreeNode* NodeFor(int structure_index) const;

  std::string ToString() const;

 private:
  void Hold(RangeTreeNode& node, std::span<const int> metas, std::span<const StructureNode> structure);

  quandrel::Owner owner_;
  std::vector<const RangeTreeNode*> by_structure_index_;
};

using RangeTriesClient = Pair<RangeTreeClient>;

}  // namespace quandrel
