#include "service/tree/betting_tree.h"
#include "service/tree/chips.h"
#include "service/tree/spot_cards.h"
#include "service/tree/tree_operations.h"
#include "static/tree/structure_statistics.h"

namespace quandrel {
namespace {

SolverTreeDto::ActionDto ToAction(const BettingNode& node, const BettingNode& child) {
  SolverTreeDto::ActionDto action{.Bet = child.Amount, .Type = ToStringSafe(child.Move)};
  if (node.Kind == NodeKind::Decision) {
    action.Player = ToText(node.Player);
    action.IsAllin = child.Amount > 0 && child.Amount == node.Allin;
  }
  return action;
}

SolverTreeDto::NodeDto ToNode(const BettingTree& tree, int index, std::string code) {
  const BettingNode& node = tree.Nodes[index];
  SolverTreeDto::NodeDto dto{
      .Index = index,
      .Pot = TidyChips(tree.Stakes.Pot + node.Bets.IP + node.Bets.OOP),
      .PotAligned = TidyChips(tree.Stakes.Pot + 2 * node.MatchedBets()),
      .TemplateRaise = node.MinRaise,
      .AllinBet = node.Allin,
      .NodeId = std::move(code),
      .ActionId = node.ActionCode(),
      .Parent = node.Parent,
  };
  if (!node.CreatedWith.empty()) dto.CreatedBy = node.CreatedWith;
  dto.Actions.emplace();
  for (const int child : node.Children) dto.Actions->push_back(ToAction(node, tree.Nodes[child]));
  return dto;
}

uint64_t MemoryRequired(const BettingTree& tree, const SpotCards& cards) {
  StructureStatistics statistics{.StreetStatistics = StreetStatistics::Create(cards.Flop, cards.Ranges)};
  for (const BettingNode& node : tree.Nodes) {
    StructureStatistics::Counters& counters = statistics.Content[node.Phase];
    if (node.Kind == NodeKind::Decision) {
      (node.Player == Owner::IP ? counters.IP : counters.OOP) += static_cast<int>(node.Children.size());
    } else {
      ++counters.Leaf;
    }
  }
  return statistics.EstimateMemoryRequired();
}

}  // namespace

SolverTreeDto BuildTree(const SolverTask& task, TreeExtent extent, const QuandrelSettings& settings) {
  const BettingTree tree = BettingTree::Build(task, settings);
  std::vector<std::string> codes = tree.Codes();
  SolverTreeDto reply{.TreeSize = static_cast<int>(tree.Nodes.size()),
                      .MemoryRequired = MemoryRequired(tree, SpotCards::Of(task))};
  reply.Nodes.emplace();
  for (int index = 0; index < std::ssize(tree.Nodes); ++index) {
    if (extent == TreeExtent::FlopOnly && tree.Nodes[index].Phase != Phase::Flop) continue;
    reply.Nodes->push_back(ToNode(tree, index, std::move(codes[index])));
  }
  return reply;
}

}  // namespace quandrel
