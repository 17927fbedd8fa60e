#pragma once

#include <string>
#include <vector>

#include "cards/runouts.h"

namespace quandrel {

class StructureTree;

/// The part of the tree that a calculation covers.
class TreeFilter {
 public:
  /// How much of the path down to the base node is covered.
  enum class Path { FromRoot, FromBaseStreet };

  /// Covers every node; the calculation starts on the street of `runouts`.
  static TreeFilter Full(int base_id, quandrel::Runouts runouts) { return {base_id, runouts, runouts}; }

  /// Covers every node; the calculation starts on the flop.
  static TreeFilter Slice(int base_id, quandrel::Runouts runouts) { return {base_id, runouts, {}}; }

  /// Covers the base node, all below it and the path to it. Raises `PreconditionException` for a base outside the
  /// tree, and when the path starts on a street whose cards `runouts` lacks.
  TreeFilter(int base_id, quandrel::Runouts runouts, const StructureTree& tree, Path path);

  int BaseId() const { return base_id_; }

  /// The cards that lead to the covered part.
  quandrel::Runouts Runouts() const { return runouts_; }

  /// The cards of the street on which it begins.
  quandrel::Runouts RootRunouts() const { return root_runouts_; }

  bool AcceptsAll() const { return nodes_.empty(); }

  /// `node` is an index of the tree.
  bool AcceptsNode(int node) const { return AcceptsAll() || nodes_[node]; }

  std::string ToString() const;
  bool operator==(const TreeFilter&) const = default;

 private:
  TreeFilter(int base_id, quandrel::Runouts runouts, quandrel::Runouts root_runouts)
      : base_id_(base_id), runouts_(runouts), root_runouts_(root_runouts) {}

  int base_id_;
  quandrel::Runouts runouts_;
  quandrel::Runouts root_runouts_;
  std::vector<bool> nodes_;  ///< Empty when all are covered.
};

}  // namespace quandrel
