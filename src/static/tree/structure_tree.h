#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "static/tree/node_tree.h"
#include "static/tree/phase_container.h"
#include "static/tree/range_tree_client.h"
#include "static/tree/structure_node.h"

namespace quandrel {

class SolverWork;

/// The betting tree of a solve. Once made it is immutable, and all of this holds:
/// - The root is on the flop and has index 0. Every other node has one parent, of a lower index.
/// - A decision has an owner and children on its own street; a draw has one child on the next; a leaf has none.
/// - Draw i of a street leads to semi-root i of the next.
/// - Codes are unique, and both range trees cover every node.
class StructureTree : public NodeTree<StructureTree, StructureNode> {
 public:
  /// Raises `PreconditionException` for anything else.
  StructureTree(std::shared_ptr<const SolverWork> work, std::vector<StructureMeta> metas,
                const Pair<RangeTreeBuilder>& range_trees);

  const std::shared_ptr<const SolverWork>& Work() const { return work_; }
  const RangeTriesClient& RangeTries() const { return range_tries_; }

  /// For an index that is known to be in the tree.
  const StructureNode& operator[](int index) const { return nodes_[index]; }

  /// Null for an index outside the tree.
  const StructureNode* NodeAt(int index) const;
  const StructureMeta* MetaAt(int index) const;

  /// A key is a node's code or its index in decimal; "#", "" and none name the root. Null for any other key.
  const StructureNode* NodeByKey(std::optional<std::string_view> key) const;
  const StructureMeta* MetaByKey(std::optional<std::string_view> key) const;

  /// Indexes of a street's nodes, ascending: all, those of a kind, a player's decisions, those where betting starts.
  std::span<const int> NodesOf(Phase phase) const { return groups_[phase].All; }
  std::span<const int> NodesOf(Phase phase, StructureType type) const;
  std::span<const int> NodesOf(Phase phase, Owner owner) const { return groups_[phase].ByOwner[owner]; }
  std::span<const int> SemiRoots(Phase phase) const { return groups_[phase].SemiRoots; }

 private:
  struct Groups {
    std::vector<int> All;
    std::array<std::vector<int>, EnumNameMap<StructureType>::Values.size()> ByType;
    Pair<std::vector<int>> ByOwner;
    std::vector<int> SemiRoots;
  };

  void AddToGroups(const StructureNode& node);
  void AddCode(const StructureNode& node);
  const StructureNode* NodeByAlias(std::string_view key) const;

  std::shared_ptr<const SolverWork> work_;
  PhaseContainer<Groups> groups_;
  std::unordered_map<std::string_view, const StructureNode*> by_code_;
  RangeTriesClient range_tries_;
};

}  // namespace quandrel
