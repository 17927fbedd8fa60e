#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "host/json.h"

namespace quandrel::host {

/// Weights by pocket, such as "AhKd".
using Range = std::map<std::string, double>;

/// A way out of a node.
struct Action {
  std::string Player;  ///< Empty for a deal.
  std::string Type;    ///< "Fold", "Check", "Call", "Bet", "Raise" or "Deal".
  double Bet = 0;      ///< The player's total on the street afterwards.
  bool IsAllin = false;
  size_t Child = 0;

  bool IsDeal() const { return Type == "Deal"; }
  bool IsAggressive() const { return Type == "Bet" || Type == "Raise"; }
};

struct Node {
  std::string Code;
  size_t Parent = 0;
  double Pot = 0;
  double AllinBet = 0;
  std::vector<Action> Actions;
};

/// The nodes of a tree as the library lists them, the root first, with each action's child.
std::vector<Node> ReadNodes(const boost::json::array& list);

/// A spot as the library understood it.
struct Spot {
  std::string Flop;
  Range Oop;
  Range Ip;
  std::vector<Node> Nodes;  ///< The root comes first.
  double MemoryRequired = 0;
  bool HasPayouts = false;

  /// From a prepared solution, as `GetSolverStatic` gives it.
  static Spot Read(const Json& solution);

  /// Raises for an unknown code, naming the nodes that could have been meant.
  const Node& Find(const std::string& code) const;

  /// The actions that lead from the root to the node.
  std::vector<Action> LineTo(const Node& node) const;
};

}  // namespace quandrel::host
