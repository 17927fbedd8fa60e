#pragma once

#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "static/tree/tree_node.h"
#include "utilities/preconditions.h"

namespace quandrel {

/// The base of a `Tree` that holds its nodes in one array, the root first and each parent before its children.
/// A move keeps the nodes in place.
template <class Tree, class Node>
class NodeTree {
 public:
  int Count() const { return static_cast<int>(nodes_.size()); }
  const Node& Root() const { return nodes_.front(); }
  std::span<const Node> Nodes() const { return nodes_; }

  std::string ToString() const { return ToStringHelper(Name()).Add(std::to_string(Count()) + " nodes").ToString(); }

  std::string ToStringMultilined(std::string_view indent = "") const {
    const std::string margin(indent);
    return margin + Name() + ": {Count: " + std::to_string(Count()) + "}\n" + Root().ToStringMultilined(margin + "  ");
  }

 protected:
  explicit NodeTree(size_t count) : nodes_(count) { Preconditions::IsTrue(count > 0, "empty tree"); }
  NodeTree(NodeTree&&) noexcept = default;

  /// Gives the node at `position` the nodes at `children`. Called once for each position, in order, it raises
  /// `PreconditionException` unless the nodes form one tree.
  void Link(int position, std::span<const int> children) {
    Node& node = nodes_[position];
    Preconditions::IsTrue(position == 0 || node.Parent, "node has no parent");
    node.Children.reserve(children.size());
    for (const int at : children) {
      Node& child = nodes_[Preconditions::InRange(at, position + 1, Count() - 1, "nodeLookup[c]")];
      Preconditions::IsFalse(child.Parent, "node has two parents");
      child.Parent = &node;
      node.Children.push_back(&child);
    }
  }

  std::vector<Node> nodes_;

 private:
  static std::string Name() { return GetShortTypeName(typeid(Tree)); }
};

}  // namespace quandrel
