/*
 * Turns a solution's JSON into a flat list of nodes, the root at index 0, where parents and
 * children refer to each other by position. Spot::Read fills the ranges and the list, and
 * ReadNodes links each action to its child as the nodes arrive. Find searches that list by code
 * and LineTo walks it back to the root, so the list must keep the order in which it was read.
 */
#include "host/solve/spot.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "host/cards.h"

namespace quandrel::host {
namespace {

Range ReadRange(const Json& solution, const std::string& player) {
  const boost::json::array &pockets = List(solution, player + "Pockets"), &weights = List(solution, player + "Weights");
  Range range;
  for (size_t i = 0; i < pockets.size(); ++i) {
    // A weight of 0 or NaN fails this test and leaves the pocket out.
    if (const double weight = Number(weights.at(i)); weight > 0) range.emplace(pockets[i].as_string(), weight);
  }
  return range;
}

Action ReadAction(const Json& action) {
  return {Text(action, "player"), Text(action, "type"), Number(action, "bet"), action.at("isAllin").as_bool()};
}

}  // namespace

// A node's children are listed after it, in the order of its actions.
std::vector<Node> ReadNodes(const boost::json::array& list) {
  std::vector<Node> nodes;
  std::vector<size_t> children_seen(list.size());
  for (const Json& item : list) {
    Node node{.Code = Text(item, "nodeId"), .Pot = Number(item, "pot"), .AllinBet = Number(item, "allinBet")};
    for (const Json& action : List(item, "actions")) node.Actions.push_back(ReadAction(action));
    if (!nodes.empty()) {
      node.Parent = item.at("parent").to_number<size_t>();
      // The nth node to name a parent belongs to its nth action: where node 0 has Check and Bet,
      // the first node with parent 0 is Check's child, the second Bet's.
      nodes.at(node.Parent).Actions.at(children_seen[node.Parent]++).Child = nodes.size();
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

Spot Spot::Read(const Json& solution) {
  const Json& entry = solution.at("historyRecord");
  const Json& task = entry.at("key").at("task");
  return {.Flop = CardsOf(Text(task, "flop")),
          .Oop = ReadRange(solution, "oop"),
          .Ip = ReadRange(solution, "ip"),
          .Nodes = ReadNodes(List(solution, "nodes")),
          .MemoryRequired = Number(entry, "memoryRequired"),
          .HasPayouts = !Member(task, "payouts").is_null()};
}

const Node& Spot::Find(const std::string& code) const {
  const Node* nearest = &Nodes.at(0);
  for (const Node& node : Nodes) {
    if (node.Code == code) return node;
    // The colon keeps "x:b1" from passing for an ancestor of "x:b10". Parents come first, so the
    // last match is the deepest.
    if (code.starts_with(node.Code + ":")) nearest = &node;
  }
  std::vector<std::string> children;
  for (const Action& action : nearest->Actions) children.push_back(Nodes[action.Child].Code);
  if (children.empty()) children.push_back("no node");
  throw std::runtime_error(
      fmt::format("There is no node {}; {} leads to {}", code, nearest->Code, fmt::join(children, ", ")));
}

std::vector<Action> Spot::LineTo(const Node& node) const {
  std::vector<Action> line;
  // The index comes from the address, so `node` must be an element of this `Nodes`, not a copy.
  // The root gives an empty line.
  for (size_t index = &node - Nodes.data(); index != 0; index = Nodes[index].Parent) {
    line.insert(line.begin(), *std::ranges::find(Nodes[Nodes[index].Parent].Actions, index, &Action::Child));
  }
  return line;
}

}  // namespace quandrel::host
