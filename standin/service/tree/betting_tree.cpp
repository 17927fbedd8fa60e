#include "service/tree/betting_tree.h"

#include <fmt/core.h>

#include "domain/settings/settings.h"
#include "service/refusal.h"
#include "service/tree/bet_sizer.h"
#include "service/tree/chips.h"
#include "utilities/text/number_text.h"

namespace quandrel {
namespace {

std::string CodeOf(const BettingNode& node, const std::string& parent_code) {
  return parent_code.empty() ? node.ActionCode() : parent_code + ':' + node.ActionCode();
}

BettingState AfterBet(BettingState state, double amount) {
  if (state.FacesBet()) ++state.HandRaises;
  ++state.StreetBets;
  state.Own = std::exchange(state.Faced, amount);
  state.Player = Opponent(state.Player);
  return state;
}

BettingState NextStreet(const BettingState& called) {
  return {.Phase = called.Phase == Phase::Flop ? Phase::Turn : Phase::River,
          .Settled = TidyChips(called.Settled + called.Faced),
          .HandRaises = called.HandRaises,
          .OopCalledLastStreet = called.FacesBet() && called.Player == Owner::OOP};
}

// Each step appends a node, whose move the caller has filled in, and then everything below it.
class TreeGrower {
 public:
  TreeGrower(const SolverTask& task, const Stakes& stakes, int size_limit)
      : sizer_(task, stakes), stakes_(stakes), size_limit_(size_limit) {}

  std::vector<BettingNode> Grow() && {
    AddDecision({}, {}, {});
    sizer_.RequireAllModificationsUsed();
    return std::move(nodes_);
  }

 private:
  struct Place {
    int Index = -1;
    int Depth = 0;
    std::string Code;
  };

  void AddDecision(const Place& parent, BettingNode node, const BettingState& state) {
    node.MinRaise = sizer_.MinRaise(state);
    const Place place = Add(parent, NodeKind::Decision, std::move(node), state);
    if (state.FacesBet()) Add(place, NodeKind::Fold, {.Move = Move::Fold, .Amount = state.Own}, state);
    AddCheckOrCall(place, state);
    for (const auto& [amount, action] : sizer_.BetsAt(state, place.Code)) {
      const Move move = state.FacesBet() ? Move::Raise : Move::Bet;
      AddDecision(place, {.Move = move, .Amount = amount, .CreatedWith = std::string(action)}, AfterBet(state, amount));
    }
  }

  void AddCheckOrCall(const Place& parent, BettingState state) {
    const BettingNode node{.Move = state.FacesBet() ? Move::Call : Move::Check, .Amount = state.Faced};
    state.Own = state.Faced;
    if (node.Move == Move::Check && state.Player == Owner::OOP) {
      state.Player = Owner::IP;
      AddDecision(parent, node, state);
    } else if (state.Phase == Phase::River || (node.Move == Move::Call && state.Faced == sizer_.Allin(state))) {
      Add(parent, NodeKind::Showdown, node, state);
    } else {
      AddDecision(Add(parent, NodeKind::Draw, node, state), {}, NextStreet(state));
    }
  }

  Place Add(const Place& parent, NodeKind kind, BettingNode node, const BettingState& state) {
    RequireRoom(parent);
    node.Kind = kind;
    node.Phase = state.Phase;
    node.Player = state.Player;
    node.Allin = sizer_.Allin(state);
    // The whole of a stack is given exactly: a tournament pays by whether any of it is left.
    const auto from_flop = [&](double amount) {
      return amount == node.Allin ? stakes_.Effective() : TidyChips(state.Settled + amount);
    };
    node.Bets[state.Player] = from_flop(state.Own);
    node.Bets[Opponent(state.Player)] = from_flop(state.Faced);
    node.Parent = parent.Index;

    Place place{static_cast<int>(nodes_.size()), parent.Depth + 1, CodeOf(node, parent.Code)};
    if (parent.Index >= 0) nodes_[parent.Index].Children.push_back(place.Index);
    nodes_.push_back(std::move(node));
    return place;
  }

  void RequireRoom(const Place& parent) const {
    if (std::ssize(nodes_) >= size_limit_) {
      throw Refusal(errors::kTreeSizeOverflow, fmt::format("The tree has more than {} nodes", size_limit_));
    }
    if (parent.Depth > BettingTree::kMaxDepth) {
      throw Refusal(errors::kTreeSizeOverflow, fmt::format("A hand has more than {} actions", BettingTree::kMaxDepth));
    }
  }

  BetSizer sizer_;
  Stakes stakes_;
  int size_limit_;
  std::vector<BettingNode> nodes_;
};

}  // namespace

std::string BettingNode::ActionCode() const {
  switch (Move) {
    case Move::Deal:
      return {ToStringSafe(Phase).front()};
    case Move::Fold:
      return "f";
    case Move::Check:
    case Move::Call:
      return "c";
    case Move::Bet:
    case Move::Raise:
      break;
  }
  return FormatNumber(Amount) + 'b';
}

BettingTree BettingTree::Build(const SolverTask& task, const QuandrelSettings& settings) {
  task.Validate(settings);
  if (!task.Lines.empty()) throw ArgumentException("\"lines\" is not supported: use \"rules\" and \"modifications\"");
  const quandrel::Stakes stakes = Stakes::Of(task);
  return {stakes, TreeGrower(task, stakes, settings.StructureTreeSizeLimit).Grow()};
}

std::vector<std::string> BettingTree::Codes() const {
  std::vector<std::string> codes;
  codes.reserve(Nodes.size());
  for (const BettingNode& node : Nodes) codes.push_back(CodeOf(node, node.Parent < 0 ? "" : codes[node.Parent]));
  return codes;
}

}  // namespace quandrel
