#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quandrel {

/// The links of a node, which its `NodeTree` owns. A tree from outside may be of any depth, so no walk recurses.
template <class Node>
struct TreeNode {
  /// A step down the tree: from `Parent` to its child at `Position`.
  struct Edge {
    const Node* Parent = nullptr;
    int Position = 0;

    bool operator==(const Edge&) const = default;
  };

  int Index = 0;
  const Node* Parent = nullptr;
  std::vector<const Node*> Children;

  bool HasNoChildren() const { return Children.empty(); }

  /// The step that leads here; an empty one for the root.
  Edge IndexInParent() const {
    if (!Parent) return {};
    const auto& siblings = Parent->Children;
    return {Parent, static_cast<int>(std::find(siblings.begin(), siblings.end(), Self()) - siblings.begin())};
  }

  /// The steps that lead here, from the parent's up to the root's.
  std::vector<Edge> Ancestors() const {
    std::vector<Edge> path;
    for (const Node* node = Self(); node->Parent; node = node->Parent) path.push_back(node->IndexInParent());
    return path;
  }

  /// The nearest node from here up that `accepts` takes, or null.
  template <class Predicate>
  const Node* FindSelfOrAncestor(Predicate accepts) const {
    const Node* node = Self();
    while (node && !accepts(*node)) node = node->Parent;
    return node;
  }

  /// Depth first, each node before its children.
  std::vector<const Node*> SelfAndDescendants() const {
    std::vector<const Node*> nodes;
    Walk([&](const Node& node, size_t) { nodes.push_back(&node); });
    return nodes;
  }

  std::string ToStringMultilined(std::string_view indent = "") const {
    std::string text;
    Walk([&](const Node& node, size_t depth) { text.append(indent).append(2 * depth, ' ') += node.ToString() + "\n"; });
    return text;
  }

 private:
  const Node* Self() const { return static_cast<const Node*>(this); }

  template <class Visit>
  void Walk(Visit visit) const {
    std::vector<std::pair<const Node*, size_t>> pending = {{Self(), 0}};
    while (!pending.empty()) {
      const auto [node, depth] = pending.back();
      pending.pop_back();
      visit(*node, depth);
      for (size_t i = node->Children.size(); i-- > 0;) pending.emplace_back(node->Children[i], depth + 1);
    }
  }
};

}  // namespace quandrel
