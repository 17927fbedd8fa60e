#pragma once

namespace quandrel {

/// Calls `visit(node)` for each node before its descendants, and for siblings in the order of `children(node)`.
template <class Node, class Children, class Visit>
void PreOrder(const Node& root, Children&& children, Visit&& visit) {
  visit(root);
  for (const auto& child : children(root)) PreOrder(child, children, visit);
}

}  // namespace quandrel
