#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/task/solver_task.h"
#include "service/tree/stakes.h"
#include "utilities/pair.h"
#include "utilities/phase.h"

namespace quandrel {

enum class NodeKind { Decision, Draw, Showdown, Fold };

/// What leads into a node. `Deal` leads into the first node of a street.
enum class Move { Deal, Fold, Check, Call, Bet, Raise };
BOOST_DESCRIBE_ENUM(Move, Deal, Fold, Check, Call, Bet, Raise)

struct BettingNode {
  NodeKind Kind = NodeKind::Decision;
  quandrel::Phase Phase = Phase::Flop;  ///< A draw belongs to the street that it closes.
  Owner Player = Owner::OOP;            ///< Who acts at a decision, or has folded at a fold.
  Pair<double> Bets;                    ///< From the flop on.
  double Allin = 0;                     ///< The street's total that puts the smaller stack all-in.
  std::optional<double> MinRaise;       ///< At a decision where a raise is legal.

  quandrel::Move Move = Move::Deal;
  double Amount = 0;        ///< The mover's total on the street after the move.
  std::string CreatedWith;  ///< For a bet or a raise, the action text that gave it.

  int Parent = -1;
  std::vector<int> Children;

  /// "f", "c", the amount followed by "b", or the initial of the street dealt.
  std::string ActionCode() const;

  bool IsDecisionOf(Owner player) const { return Kind == NodeKind::Decision && Player == player; }
  bool StartsStreet() const { return Move == Move::Deal; }
  double MatchedBets() const { return std::min(Bets.IP, Bets.OOP); }
};

/// Every way in which a hand can be bet; docs/spots.md gives the rules. Saved solutions hold no tree and are matched
/// to it by node code, so a task must give the same tree for ever.
struct BettingTree {
  /// The most actions in one hand. Real trees stay far below it; it bounds the recursion and the length of a code.
  static constexpr int kMaxDepth = 100;

  quandrel::Stakes Stakes;
  std::vector<BettingNode> Nodes;  ///< Depth first: a node, then the subtree of each child in turn.

  /// Refuses a task that is not valid or asks for what cannot be built. Stops with the error QD06 as soon as the tree
  /// passes `StructureTreeSizeLimit` or `kMaxDepth`.
  static BettingTree Build(const SolverTask& task, const QuandrelSettings& settings);

  /// The code of each node, such as "F:c:500b:c:T".
  std::vector<std::string> Codes() const;

  /// Whether the player holds another range here than at the parent: they have just acted, or a street begins.
  bool StartsRange(const BettingNode& node, Owner player) const {
    return node.StartsStreet() || Nodes[node.Parent].IsDecisionOf(player);
  }
};

}  // namespace quandrel
