/*
 * Flattens a builder into the static description of a game: pockets, weights, starter groups, EVs,
 * and tree nodes with their shifts. Pocket texts and weights walk the same decoder list, so an
 * index means the same pocket in both, and the starter groups look up weights by that index.
 * DescribeGame checks the EVs first, then makes the tree and the weights that later steps read,
 * and gives up the tree's nodes last.
 */
#include "engine/history/game_description.h"

#include <span>
#include <utility>

#include "static/cfr_static.h"

namespace quandrel {
namespace {

std::vector<std::string> PocketTexts(const CfrStaticBuilder& builder, Owner player) {
  std::vector<std::string> texts;
  for (const Pocket pocket : builder.PocketsDecoder->Pockets[player]) texts.push_back(pocket.ToString());
  return texts;
}

std::vector<double> Weights(const CfrStaticBuilder& builder, Owner player) {
  const PocketsRange& range = builder.Work()->Range()[player];
  std::vector<double> weights;
  for (const Pocket pocket : builder.PocketsDecoder->Pockets[player]) weights.push_back(range[pocket]);
  return weights;
}

/// A group's weight counts only the pockets that it lists, so a class that the board cuts weighs less.
std::vector<SolverStaticDto::StarterDataDto> Starters(const CfrStaticBuilder& builder, Owner player,
                                                      std::span<const double> weights) {
  std::vector<SolverStaticDto::StarterDataDto> starters;
  for (const PocketsDecoder::StarterGroup& group : builder.PocketsDecoder->StartersMapping[player]) {
    auto& starter = starters.emplace_back();
    starter.PocketIndices = group.PocketIndices;
    // The weights are added up and not divided by a total: two listed pockets with weights 0.5 and
    // 1 add 1.5.
    for (const int index : group.PocketIndices) starter.Probability += weights[index];
    // A group may have no starter, and then keeps the default name.
    if (group.Starter) starter.Name = group.Starter->Text();
  }
  return starters;
}

std::vector<double> Shifts(const CfrStaticBuilder& builder, const SolverTreeDto& tree, Owner player) {
  std::vector<float> own;
  // Each shift is a pair for both players, of which only this player's own half is taken.
  for (const Pair<float>& shift : builder.StructureEvs.Shifts[player]) own.push_back(shift[player]);
  // The dereference of `EvsBase` relies on the check that DescribeGame makes first.
  return tree.ShiftsOfNodes(own, (*builder.EvsBase)[player]);
}

}  // namespace

SolverStaticDto DescribeGame(const CfrStaticBuilder& builder) {
  const Pair<float> before_flop = QD_GUARD(NotNull, builder.EvsPre);
  const Pair<float> at_flop = QD_GUARD(NotNull, builder.EvsBase);
  SolverTreeDto tree = builder.TreeDtoFactory();
  const Pair<std::vector<double>> weights = MakePair([&](Owner player) { return Weights(builder, player); });
  SolverStaticDto dto{.IPPockets = PocketTexts(builder, Owner::IP),
                      .OOPPockets = PocketTexts(builder, Owner::OOP),
                      .IPStarters = Starters(builder, Owner::IP, weights.IP),
                      .OOPStarters = Starters(builder, Owner::OOP, weights.OOP),
                      .IPWeights = weights.IP,
                      .OOPWeights = weights.OOP,
                      .IPEvPre = before_flop.IP,
                      .OOPEvPre = before_flop.OOP,
                      .IPEvFlop = at_flop.IP,
                      .OOPEvFlop = at_flop.OOP,
                      .IPShifts = Shifts(builder, tree, Owner::IP),
                      .OOPShifts = Shifts(builder, tree, Owner::OOP),
                      .EffectivePrizePool = builder.Work()->EffectivePrizePool()};
  // Both Shifts calls above use the tree, so its nodes can be moved out only now.
  dto.Nodes = std::move(tree.Nodes);
  return dto;
}

}  // namespace quandrel
