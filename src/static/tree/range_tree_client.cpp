/*
 * Checks one player's range tree and ties it to the betting tree. The constructor maps the
 * builder's indexes to list positions, then links each node to its children and records the
 * betting nodes it holds; a final count shows that none was left out. Only addresses of the
 * structure nodes are kept, so their array must outlive the client and stay in place.
 */
#include "static/tree/range_tree_client.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quandrel {
namespace {

/// From a node's index to its position in the list, which closes the gaps.
class Positions {
 public:
  explicit Positions(const RangeTreeBuilder& builder) {
    by_index_.reserve(builder.Nodes.size());
    for (const RangeTreeBuilder::Node& node : builder.Nodes) {
      Preconditions::LessThan(QD_GUARD(NonNegative, node.Index), builder.NodesCount, "node.Index");
      // The map's size before the insertion is the node's position: indexes 0, 4 and 7 map to 0, 1
      // and 2.
      Preconditions::IsTrue(by_index_.emplace(node.Index, by_index_.size()).second, "range node index is repeated");
    }
  }

  std::vector<int> Of(std::vector<int> indexes) const {
    for (int& index : indexes) {
      const auto found = by_index_.find(index);
      Preconditions::IsTrue(found != by_index_.end(), "range node's child is missing");
      index = found->second;
    }
    return indexes;
  }

 private:
  std::unordered_map<int, int> by_index_;
};

}  // namespace

std::string RangeTreeNode::ToString() const {
  std::vector<std::string> metas;
  for (const StructureMeta* meta : StructureMetas) metas.push_back("#" + std::to_string(meta->Index));
  ToStringHelper text("");
  return StructureMetas.front()->Describe(text).AddNamed("StructureMetas", metas).ToString();
}

RangeTreeClient::RangeTreeClient(const RangeTreeBuilder& builder, std::span<const StructureNode> structure)
    : NodeTree(builder.Nodes.size()), owner_(builder.Owner), by_structure_index_(structure.size()) {
  const Positions positions(builder);
  // The base constructor has already rejected an empty list, so there is a front.
  Preconditions::Equal(builder.Nodes.front().Index, 0, "root range node's index");
  for (int i = 0; i < Count(); ++i) {
    const RangeTreeBuilder::Node& source = builder.Nodes[i];
    nodes_[i].Index = source.Index;
    Link(i, positions.Of(source.Children));
    Hold(nodes_[i], source.Metas, structure);
  }
  // The slots start null and `Hold` fills them, so one that is still null is a betting node no
  // range node claimed.
  Preconditions::Equal(std::ranges::count(by_structure_index_, nullptr), 0, "nodes without a range node");
}

void RangeTreeClient::Hold(RangeTreeNode& node, std::span<const int> metas, std::span<const StructureNode> structure) {
  Preconditions::IsFalse(metas.empty(), "range node holds no node");
  node.StructureMetas.reserve(metas.size());
  for (const int index : metas) {
    Preconditions::InRange(index, 0, static_cast<int>(structure.size()) - 1, "range node's meta");
    // The exchange claims the slot and returns its former holder. Null means a first claim; the
    // same node means a repeat within its own list, which is accepted but not added twice; another
    // node fails.
    const RangeTreeNode* holder = std::exchange(by_structure_index_[index], &node);
    Preconditions::IsTrue(!holder || holder == &node, "node has two range nodes");
    if (!holder) node.StructureMetas.push_back(&structure[index].Meta);
  }
}

const RangeTreeNode* RangeTreeClient::NodeFor(int structure_index) const {
  const bool inside = structure_index >= 0 && structure_index < std::ssize(by_structure_index_);
  return inside ? by_structure_index_[structure_index] : nullptr;
}

std::string RangeTreeClient::ToString() const { return ToStringHelper("RangeTreeClient").Add(owner_).ToString(); }

}  // namespace quandrel
