#pragma once

#include <vector>

#include "calculator/cfr_calculator.h"
#include "solver/accessor/river_data.h"

namespace quandrel {

/// Both players' reach at the draws of a turn, which is where its rivers start.
using DrawReach = Pair<std::vector<Cumulative>>;

/// Makes the summaries of rivers, one at a time and all in the same rows.
///
/// It gives the averages of `StreetInfoBuilder`'s answers without making those. A pocket counts with its own reach
/// times the reach that it meets, and its value and equity are divided by the latter, so no pocket needs a division.
class RiverSummarizer final : private ICalculatorListener {
 public:
  RiverSummarizer(const CfrCalculator& calculator, const StrategyContainer& strategies, const RiverLayout& layout);

  void Summarize(const Street& river, const DrawReach& draws, const ControlToken& token, RiverData& data);

 private:
  /// A vector of reach, which holds from the node where it changed down to the player's next decisions.
  struct ReachRow {
    std::vector<int> Nodes;
    float Total = 0;
  };

  struct NodeState {
    int Row = 0;  ///< Of the player's reach.
    bool HasValues = false;
    float Weight = 0;  ///< Of the player's whole range.
  };

  struct Player {
    std::vector<ReachRow> Rows;
    std::vector<NodeState> Nodes;  ///< By ordinal.
    ContentSet Reach;              ///< By row.
    ContentSet Values;             ///< By ordinal.
    ContentSet GroupSizes;         ///< One row, with zeros in its padding.
  };

  bool Observes(const Street&) const override { return true; }
  void OnCumulative(const Street& street, int node, Owner villain, std::span<const float> reach) override;
  void OnCounterfactual(const Street& street, int node, Owner hero, std::span<const float> values) override;

  Player MakePlayer(Owner owner) const;
  void Prepare(const Street& river, Owner owner);
  void Capture(const Street& river, const DrawReach& draws, Owner hero, const ControlToken& token);
  void AveragePlayer(const Street& river, Owner hero, RiverData& data);
  void AverageBatch(const Street& river, Owner hero, std::span<const int> rows, RiverData& data);
  void AverageNode(const Street& river, Owner hero, int node, int slot, RiverData& data);
  void AddStrategies(Owner owner, RiverData& data);

  NodeState& StateOf(int node, Owner owner) { return players_[owner].Nodes[layout_.ByNode[node].Ordinal]; }

  const CfrCalculator& calculator_;
  const StrategyContainer& strategies_;
  const StructureTree& tree_;
  const RiverLayout& layout_;
  Pair<Player> players_;
  ContentSet weights_;  ///< For a batch of the villain's rows: what each of the hero's pockets meets,
  ContentSet nets_;     ///< and how much more of it the pocket beats than it loses to.
};

}  // namespace quandrel
