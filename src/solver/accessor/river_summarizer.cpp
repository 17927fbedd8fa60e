/*
 * Reduces one river to averages over whole ranges and to action frequencies. Summarize resets both
 * players' buffers, then runs the calculator once per hero with this object as listener, which
 * records the villain's reach and the hero's values. After both runs, AveragePlayer weighs the
 * values by both reaches, and AddStrategies turns the weights left in the nodes into frequencies.
 * The buffers are reused from river to river, so an object can serve one river at a time.
 */
#include "solver/accessor/river_summarizer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

#include "static/street/street_values.h"

namespace quandrel {
namespace {

// Fills the lanes of the leaf kernels, and keeps a batch's results in the cache until they are used.
constexpr int kBatchSize = kRowAlignment;

// The kernel finds the reach that a pocket meets by subtracting the blocked part from the whole, in single precision.
// Where card removal leaves less than this share, too much of the result is rounding error.
constexpr float kLeastUnblockedShare = 1.0f / 16;

/// Running sums for the places of a cache line. They do not wait for each other, so the compiler can use vectors.
using Lanes = std::array<float, kRowAlignment>;

float Sum(const Lanes& lanes) { return std::accumulate(lanes.begin(), lanes.end(), 0.0f); }

// Steps over whole groups of lanes, so it may read past the size: with 16 lanes, a size of 20
// reads 32 places. CopyPadded has put zeros there.
float SumRow(const float* row, int size) {
  Lanes sums{};
  for (int first = 0; first < size; first += kRowAlignment) {
    for (int lane = 0; lane < kRowAlignment; ++lane) sums[lane] += row[first + lane];
  }
  return Sum(sums);
}

/// Padded rows of the hero's pockets at one node.
struct NodeRows {
  const float* GroupSizes;
  const float* Reach;
  const float* Weights;
  const float* Values;
  const float* Nets;
};

struct RangeSums {
  float Weight;
  float Value;
  float Net;
};

// Values are already sums over the opponent's reach, so they are not multiplied by the weight. Two
// pockets in groups of one, with own reach 1 and 3, weights 2 and 2 and values 4 and 0, give
// Weight 8 and Value 4, an average of 0.5.
RangeSums SumRange(const NodeRows& rows, int size) {
  Lanes weights{}, values{}, nets{};
  for (int first = 0; first < size; first += kRowAlignment) {
    for (int lane = 0; lane < kRowAlignment; ++lane) {
      const int i = first + lane;
      // A pocket that meets almost no reach counts for nothing in the three sums.
      const float counts = rows.Weights[i] < kLeastWeight ? 0.0f : 1.0f;
      const float reach = rows.GroupSizes[i] * rows.Reach[i] * counts;
      weights[lane] += reach * rows.Weights[i];
      values[lane] += reach * rows.Values[i];
      nets[lane] += reach * rows.Nets[i];
    }
  }
  return {Sum(weights), Sum(values), Sum(nets)};
}

void CopyPadded(std::span<const float> values, float* row) {
  std::fill(std::copy_n(values.data(), values.size(), row), row + PaddedSize(static_cast<int>(values.size())), 0.0f);
}

}  // namespace

RiverSummarizer::RiverSummarizer(const CfrCalculator& calculator, const StrategyContainer& strategies,
                                 const RiverLayout& layout)
    : calculator_(calculator),
      strategies_(strategies),
      tree_(strategies.Static()->Tree()),
      layout_(layout),
      players_(MakePair([this](Owner owner) { return MakePlayer(owner); })),
      weights_(kBatchSize, kMaxPaddedSize),
      nets_(kBatchSize, kMaxPaddedSize) {}

// Nodes share a row until the owner acts or a segment starts. If the owner acts at a root with
// three children, the root has row 0 and the children rows 1, 2 and 3, while for the opponent the
// four nodes share row 0. The parent's row is read here, so the tree must list parents before
// children.
RiverSummarizer::Player RiverSummarizer::MakePlayer(Owner owner) const {
  Player player{.Nodes = std::vector<NodeState>(layout_.NodeCount)};
  const auto row_of = [&](int node) -> int& { return player.Nodes[layout_.ByNode[node].Ordinal].Row; };
  for (const int node : tree_.NodesOf(Phase::River)) {
    const bool is_new = tree_[node].StartsSegment() || tree_[node].Parent->IsOwnedBy(owner);
    row_of(node) = is_new ? static_cast<int>(player.Rows.size()) : row_of(tree_[node].Parent->Index);
    if (is_new) player.Rows.emplace_back();
    player.Rows[row_of(node)].Nodes.push_back(node);
  }
  const int size = strategies_.Static()->Streets().MaxRangeSize(Phase::River, owner);
  player.Reach = ContentSet(static_cast<int>(player.Rows.size()), size);
  player.Values = ContentSet(layout_.NodeCount, size);
  player.GroupSizes = ContentSet(1, size);
  return player;
}

void RiverSummarizer::Summarize(const Street& river, const DrawReach& draws, const ControlToken& token,
                                RiverData& data) {
  for (const Owner owner : kOwners) Prepare(river, owner);
  // Both runs come before the averaging, because a hero's own reach is recorded in the run where
  // the other player is hero.
  for (const Owner hero : kOwners) Capture(river, draws, hero, token);
  for (const Owner hero : kOwners) {
    AveragePlayer(river, hero, data);
    AddStrategies(hero, data);
  }
}

void RiverSummarizer::Prepare(const Street& river, Owner owner) {
  Player& player = players_[owner];
  const StreetPockets& pockets = river.Pockets(owner);
  for (ContentSet* rows : {&player.Reach, &player.Values, &player.GroupSizes}) rows->Reshape(pockets.Count());
  // SumRange reads the padding too, and the loop below does not write it.
  player.GroupSizes.Reset();
  for (int i = 0; i < pockets.Count(); ++i) player.GroupSizes[0][i] = static_cast<float>(pockets.GroupSize(i));
  // Keeps the row, which depends on the tree alone, and clears the rest, or a node that the
  // calculator skips would pass on the previous river's state.
  for (NodeState& node : player.Nodes) node = {node.Row};
}

void RiverSummarizer::Capture(const Street& river, const DrawReach& draws, Owner hero, const ControlToken& token) {
  const Owner villain = Opponent(hero);
  const std::span<const int> roots = tree_.SemiRoots(Phase::River);
  Cumulative reach(river.RangeSize(villain));
  const auto source = [&](int root) {
    // Among roots 12, 20 and 31, root 20 is at position 1 and takes the second draw's reach. The
    // next call overwrites the buffer, so a span lasts until then.
    river.Mappers[villain].Map(reach, draws[villain][std::ranges::lower_bound(roots, root) - roots.begin()]);
    return std::span<const float>(reach);
  };
  calculator_.Calculate(strategies_, river, source, {.Hero = hero, .Listener = this, .Token = token});
}

void RiverSummarizer::OnCumulative(const Street&, int node, Owner villain, std::span<const float> reach) {
  Player& player = players_[villain];
  const int row = StateOf(node, villain).Row;
  CopyPadded(reach, player.Reach.Row(row));
  player.Rows[row].Total = SumRow(player.Reach.Row(row), player.Reach.Size());
}

void RiverSummarizer::OnCounterfactual(const Street&, int node, Owner hero, std::span<const float> values) {
  CopyPadded(values, players_[hero].Values.Row(layout_.ByNode[node].Ordinal));
  // A node that the calculator does not report keeps this false, and gets neither a point nor a
  // strategy.
  StateOf(node, hero).HasValues = true;
}

// Goes by the villain's rows, because weights and nets depend on the villain's reach and not on
// the node, so one kernel result serves the nodes that share a row. Rows without reach are left
// out, as there is nothing to average against.
void RiverSummarizer::AveragePlayer(const Street& river, Owner hero, RiverData& data) {
  weights_.Reshape(river.RangeSize(hero));
  nets_.Reshape(river.RangeSize(hero));
  std::vector<int> rows;
  for (int row = 0; const ReachRow& reach : players_[Opponent(hero)].Rows) {
    if (reach.Total != 0) rows.push_back(row);
    ++row;
  }
  for (size_t first = 0; first < rows.size(); first += kBatchSize) {
    AverageBatch(river, hero, std::span(rows).subspan(first, std::min<size_t>(kBatchSize, rows.size() - first)), data);
  }
}

void RiverSummarizer::AverageBatch(const Street& river, Owner hero, std::span<const int> rows, RiverData& data) {
  const Player& villain = players_[Opponent(hero)];
  std::array<LeafInstruction, kBatchSize> leaves;
  const auto paying = [&](ConfrontationEvs evs) {
    // A leaf reads the villain's row and writes to the slot, so results lie densely even where
    // rows were left out.
    for (int slot = 0; slot < std::ssize(rows); ++slot) leaves[slot] = {rows[slot], slot, evs};
    return std::span(leaves).first(rows.size());
  };
  river.StaticData()->EvaluateWeights({paying({.TieEv = 1}), villain.Reach, weights_}, hero);
  river.StaticData()->EvaluateConfrontation({paying({.DeltaWinEv = 1, .DeltaLoseEv = 1}), villain.Reach, nets_}, hero);

  for (int slot = 0; slot < std::ssize(rows); ++slot) {
    for (const int node : villain.Rows[rows[slot]].Nodes) AverageNode(river, hero, node, slot, data);
  }
}

void RiverSummarizer::AverageNode(const Street& river, Owner hero, int node, int slot, RiverData& data) {
  const Player &own = players_[hero], &villain = players_[Opponent(hero)];
  NodeState& state = StateOf(node, hero);
  if (own.Rows[state.Row].Total == 0) return;

  const NodeRows rows{own.GroupSizes.Row(0), own.Reach.Row(state.Row), weights_.Row(slot),
                      own.Values.Row(layout_.ByNode[node].Ordinal), nets_.Row(slot)};
  RangeSums sums = SumRange(rows, weights_.Size());
  const int villain_row = StateOf(node, Opponent(hero)).Row;
  // With totals of 2 and 8 the limit is 1, so a weight of 0.9 is calculated again. The second sum
  // sees the new weights because rows points at the overwritten row.
  if (sums.Weight < own.Rows[state.Row].Total * villain.Rows[villain_row].Total * kLeastUnblockedShare) {
    std::ranges::copy(ComputeValues(river, villain.Reach[villain_row], hero), weights_.Row(slot));
    sums = SumRange(rows, weights_.Size());
  }
  // Stored before HasValues is tested, because the frequencies of the parent node are made from
  // it.
  state.Weight = sums.Weight;
  if (state.HasValues && sums.Weight != 0) {
    data.SetPoint(node, hero, {sums.Value / sums.Weight, ToEquity(sums.Net, sums.Weight)});
  }
}

// An action changes only the player's own reach, so its frequency is the share of the range's weight that follows it.
void RiverSummarizer::AddStrategies(Owner owner, RiverData& data) {
  std::vector<float> frequencies;
  for (const int node : tree_.NodesOf(Phase::River, owner)) {
    if (!StateOf(node, owner).HasValues) continue;
    frequencies.clear();
    // Weights of 6 and 2 become frequencies 0.75 and 0.25. If no child has weight, they are NaN.
    for (const int child : tree_[node].Meta.Children) frequencies.push_back(StateOf(child, owner).Weight);
    const float total = std::accumulate(frequencies.begin(), frequencies.end(), 0.0f);
    for (float& frequency : frequencies)
      frequency = total == 0 ? std::numeric_limits<float>::quiet_NaN() : frequency / total;
    data.SetStrategy(node, frequencies);
  }
}

}  // namespace quandrel
