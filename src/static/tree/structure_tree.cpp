/*
 * Builds the betting tree from a flat list of metas and answers lookups by index, key and group.
 * The constructor makes one pass, parents first: each node is filled, linked, checked, grouped and
 * entered by its code, and a failed check abandons the whole tree. As a parent is checked before
 * its children, comparing a node with its parent is enough. Groups hold indexes, while the code
 * map holds pointers and string views into the nodes, so the nodes must stay in place.
 */
#include "static/tree/structure_tree.h"

#include <utility>

#include "utilities/text/number_text.h"

namespace quandrel {
namespace {

void Require(bool condition, const StructureNode& node, std::string_view what) {
  if (!condition) Preconditions::FailWith(what, "node #", node.Index);
}

bool HasChildrenOfItsKind(const StructureMeta& meta) {
  switch (meta.Type) {
    case StructureType::Range:
      return !meta.Children.empty();
    case StructureType::Draw:
      // No street follows the river. Rejecting such a draw here also keeps `ExpectedPhase` inside
      // `kPostflopPhases` when it reaches the child.
      return meta.Children.size() == 1 && meta.Phase != Phase::River;
    default:
      return meta.Children.empty();
  }
}

/// The street that the node's ancestors, which have been checked, put it on.
Phase ExpectedPhase(const StructureNode& node) {
  if (!node.Parent) return Phase::Flop;
  const StructureMeta& parent = node.Parent->Meta;
  return parent.Type == StructureType::Draw ? kPostflopPhases[PostflopIndex(parent.Phase) + 1] : parent.Phase;
}

void CheckNode(const StructureNode& node) {
  const StructureMeta& meta = node.Meta;
  const bool is_decision = meta.Type == StructureType::Range;
  Require(meta.Index == node.Index, node, "index doesn't match");
  // Only `Zero` and `Stub` fail this.
  Require(is_decision || meta.IsSemiLeaf(), node, "type can't be solved");
  Require(meta.Owner.has_value() == is_decision, node, "owner doesn't match the type");
  Require(HasChildrenOfItsKind(meta), node, "children don't match the type");
  Require(meta.ParentType == (node.Parent ? node.Parent->Meta.Type : StructureType::Zero), node,
          "parent type doesn't match");
  Require(meta.Phase == ExpectedPhase(node), node, "phase doesn't match the parent");
  // An infinite or NaN bet makes the sum non-finite too, so one check covers both players.
  Preconditions::Finite(meta.Bets.IP + meta.Bets.OOP, "meta.Bets");
}

/// Takes only the addresses of `nodes`, so they may still be blank.
RangeTriesClient FoldRanges(const Pair<RangeTreeBuilder>& builders, std::span<const StructureNode> nodes) {
  for (const Owner owner : kOwners) Preconditions::Equal(builders[owner].Owner, owner, "range tree's owner");
  return {RangeTreeClient(builders.IP, nodes), RangeTreeClient(builders.OOP, nodes)};
}

}  // namespace

StructureTree::StructureTree(std::shared_ptr<const SolverWork> work, std::vector<StructureMeta> metas,
                             const Pair<RangeTreeBuilder>& range_trees)
    : NodeTree(metas.size()), work_(std::move(work)), range_tries_(FoldRanges(range_trees, Nodes())) {
  by_code_.reserve(metas.size());
  for (int i = 0; i < Count(); ++i) {
    StructureNode& node = nodes_[i];
    node.Index = i;
    node.Meta = std::move(metas[i]);
    // Must come before `CheckNode`: it fails a later node that no earlier one claimed, so from
    // here on a null `Parent` means the root.
    Link(i, node.Meta.Children);
    CheckNode(node);
    AddToGroups(node);
    AddCode(node);
  }
}

void StructureTree::AddToGroups(const StructureNode& node) {
  const StructureMeta& meta = node.Meta;
  Groups& groups = groups_[meta.Phase];
  groups.All.push_back(node.Index);
  groups.ByType[static_cast<size_t>(meta.Type)].push_back(node.Index);
  if (meta.Owner) groups.ByOwner[*meta.Owner].push_back(node.Index);
  // The root is the flop's only semi-root, since a draw's child is on a later street, so the check
  // below never reads the root's missing parent.
  if (!meta.IsSemiRoot()) return;
  // Draws and semi-roots pair off one to one, so they keep their order when the parents ascend.
  Require(groups.SemiRoots.empty() || nodes_[groups.SemiRoots.back()].Parent->Index < node.Parent->Index, node,
          "semi-roots aren't in the order of their draws");
  // If draws 3 and 7 lead to nodes 8 and 9 in that order, the list is 8, 9. If 7 leads to 8 and 3
  // to 9, node 9 fails.
  groups.SemiRoots.push_back(node.Index);
}

void StructureTree::AddCode(const StructureNode& node) {
  // A code that reads as an alias may belong only to the node it names: in a tree with a node 5,
  // the code "5" is refused on node 4.
  const StructureNode* aliased = NodeByAlias(node.Meta.Code);
  Require((!aliased || aliased == &node) && by_code_.emplace(node.Meta.Code, &node).second, node, "duplicate key");
}

const StructureNode* StructureTree::NodeAt(int index) const {
  return index >= 0 && index < Count() ? &nodes_[index] : nullptr;
}

const StructureMeta* StructureTree::MetaAt(int index) const {
  const StructureNode* node = NodeAt(index);
  return node ? &node->Meta : nullptr;
}

const StructureNode* StructureTree::NodeByAlias(std::string_view key) const {
  if (key.empty() || key == "#") return &Root();
  const std::optional<int> index = ParseInteger<int>(key);
  // Only the plain decimal form counts: "7" names node 7, but "07" gives null.
  return index && std::to_string(*index) == key ? NodeAt(*index) : nullptr;
}

const StructureNode* StructureTree::NodeByKey(std::optional<std::string_view> key) const {
  if (!key) return &Root();
  const auto found = by_code_.find(*key);
  // Trying codes first can't hide a node, as `AddCode` lets no code be another node's alias.
  return found != by_code_.end() ? found->second : NodeByAlias(*key);
}

const StructureMeta* StructureTree::MetaByKey(std::optional<std::string_view> key) const {
  const StructureNode* node = NodeByKey(key);
  return node ? &node->Meta : nullptr;
}

std::span<const int> StructureTree::NodesOf(Phase phase, StructureType type) const {
  return groups_[phase].ByType[static_cast<size_t>(type)];
}

}  // namespace quandrel
