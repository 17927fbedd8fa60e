/*
 * Fills the strategy rows of both owners with a repeatable pattern, then answers queries from
 * them. Cumulative values are worked out on each call. Counterfactual values are calculated once
 * for a street and owner and kept in values_, so a later change to the strategies would not reach
 * them.
 */
#include "support/patterned_solution.h"

#include "calculator/node_values.h"

namespace quandrel {
namespace {

/// Tells pockets apart by their ranks and by the board cards that share their suits.
size_t Fingerprint(Pocket pocket, CardsSet board) {
  size_t fingerprint = pocket.HandClass().Index();
  for (const Card card : board) {
    // Only equality of suits counts here, so renaming the suits of pocket and board alike leaves
    // the sum as it is. A board card weighs 1, 170 or 677 when 0, 1 or 2 pocket cards share its
    // suit.
    const int shared = (card.Suit() == pocket.Card1().Suit()) + (card.Suit() == pocket.Card2().Suit());
    fingerprint += (shared * shared * 169 + 1) * (ToIndex(card.Rank()) + 1);
  }
  return fingerprint;
}

void FillPattern(const CfrPlusStrategy& strategy, const Street& street, int node, Owner owner) {
  for (int position = 0; const Pocket pocket : street.Pockets(owner)) {
    // The product wraps at 64 bits and its upper 32 are kept, enough for 16 actions of two bits.
    size_t bits = (Fingerprint(pocket, street.CommunityCards()) * 1009 + node) * 0x9E3779B97F4A7C15 >> 32;
    // An action takes the lowest two bits as a weight from 0 to 3: bits ending in 1101 give 1 to
    // the first action and 3 to the second.
    for (int action = 0; action < strategy.ChildrenCount(); ++action, bits /= 4) {
      strategy.Row(action)[position] = static_cast<float>(bits % 4);
    }
    ++position;
  }
}

struct StreetRecorder final : ICalculatorListener {
  StreetRecorder(const Street& street, std::map<int, Counterfactual>& values) : street(street), values(values) {}

  bool Observes(const Street& other) const override { return other == street; }
  void OnCumulative(const Street&, int, Owner, std::span<const float>) override {}
  void OnCounterfactual(const Street&, int node, Owner, std::span<const float> row) override {
    values[node] = Counterfactual(row);
  }

  const Street& street;
  std::map<int, Counterfactual>& values;
};

}  // namespace

PatternedSolution::PatternedSolution(const std::shared_ptr<const CfrStatic>& cfr_static)
    : strategies_(cfr_static), calculator_(cfr_static) {
  for (const Phase phase : kPostflopPhases) strategies_.Create(phase);
  for (const Street& street : cfr_static->Streets().Streets()) {
    for (const Owner owner : kOwners) {
      for (const int node : cfr_static->Tree().NodesOf(street.Phase(), owner)) {
        FillPattern((*strategies_.GetStrategy(street, owner))[node], street, node, owner);
      }
    }
  }
}

std::optional<Cumulative> PatternedSolution::GetCumulative(const StructureMeta& node, Owner owner,
                                                           Runouts runouts) const {
  return CalculateCumulative(strategies_, node, owner, runouts);
}

std::optional<Counterfactual> PatternedSolution::GetCounterfactual(const StructureMeta& node, Owner owner,
                                                                   Runouts runouts) const {
  const Street* street = Static()->Streets().Find(runouts, node.Phase);
  if (!street || !street->StaticData()) return std::nullopt;
  // The key holds the runouts of the street that was found, not the argument, so runouts that lead
  // to one street share one calculation. That single run records the street's nodes together.
  const auto [values, is_new] = values_.try_emplace({street->Runouts, owner});
  if (is_new) {
    StreetRecorder recorder(*street, values->second);
    calculator_.Calculate(strategies_, street->Runouts, {.Hero = owner, .Listener = &recorder});
  }
  return values->second.at(node.Index);
}

std::optional<LocalRanges> PatternedSolution::GetStrategy(const StructureMeta& node, Runouts runouts) const {
  const std::optional<CfrPlusStrategy> strategy = strategies_.TryGetStrategy(node, runouts);
  return strategy ? std::optional(strategy->ToLocalRanges()) : std::nullopt;
}

}  // namespace quandrel
