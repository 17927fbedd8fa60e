/*
 * Packs the river nodes of a tree into dense arrays. RiverLayout gives each river node an ordinal
 * and a run of places for its actions, and RiverData finds points and frequencies through it.
 */
#include "solver/accessor/river_data.h"

#include <algorithm>

namespace quandrel {

// If river nodes 4, 7 and 9 have 2, 0 and 3 children, they get ordinals 0, 1 and 2 and first
// actions 0, 2 and 2, and ActionCount ends at 5.
RiverLayout::RiverLayout(const StructureTree& tree) : ByNode(tree.Count()) {
  for (const int node : tree.NodesOf(Phase::River)) {
    ByNode[node] = {NodeCount++, ActionCount, static_cast<int>(tree[node].Children.size())};
    ActionCount += ByNode[node].ActionCount;
  }
}

RiverData::RiverData(quandrel::Runouts runouts, std::shared_ptr<const RiverLayout> layout)
    : runouts_(runouts),
      layout_(std::move(layout)),
      points_(layout_->NodeCount),
      has_strategy_(layout_->NodeCount),
      frequencies_(layout_->ActionCount) {}

RiverData::Point RiverData::GetPoint(int node, Owner owner) const {
  const int ordinal = layout_->ByNode.at(node).Ordinal;
  return ordinal < 0 ? Point() : points_[ordinal][owner];
}

std::span<const float> RiverData::GetStrategy(int node) const {
  const RiverLayout::Place& place = layout_->ByNode.at(node);
  // The flag is needed because unset frequencies are zeros, which would pass for a strategy.
  if (place.Ordinal < 0 || !has_strategy_[place.Ordinal]) return {};
  return std::span(frequencies_).subspan(place.FirstAction, place.ActionCount);
}

void RiverData::SetPoint(int node, Owner owner, Point point) { points_[RiverPlace(node).Ordinal][owner] = point; }

void RiverData::SetStrategy(int node, std::span<const float> frequencies) {
  const RiverLayout::Place& place = RiverPlace(node);
  // Checked before the copy, which could otherwise run into the next node's places.
  Preconditions::Equal(frequencies.size(), place.ActionCount, "Probabilities.Length");
  std::ranges::copy(frequencies, frequencies_.begin() + place.FirstAction);
  has_strategy_[place.Ordinal] = true;
}

const RiverLayout::Place& RiverData::RiverPlace(int node) const {
  const bool is_in_tree = node >= 0 && node < std::ssize(layout_->ByNode);
  Preconditions::IsTrue(is_in_tree && layout_->ByNode[node].Ordinal >= 0, "node is on the river");
  return layout_->ByNode[node];
}

std::string RiverData::ToString() const { return ToStringHelper("RiverData").Add(runouts_).ToString(); }

}  // namespace quandrel
