#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/solver_task.h"
#include "service/tree/bet_size.h"
#include "service/tree/betting_state.h"
#include "service/tree/stakes.h"

namespace quandrel {

/// Turns a task's rules, thresholds and modifications into the bets open to a player. Every amount is a total for
/// the street.
class BetSizer {
 public:
  /// The amounts in ascending order, each with the text of the action that gave it.
  using Bets = std::map<double, std::string_view>;

  /// Refuses an action that cannot be read, even in a rule that never applies. The task must outlive the sizer.
  BetSizer(const SolverTask& task, const Stakes& stakes);

  /// The bets or raises at the node with this code.
  Bets BetsAt(const BettingState& state, const std::string& code);

  /// Refuses a modification whose code `BetsAt` was never asked about.
  void RequireAllModificationsUsed() const;

  /// The amount that puts the smaller stack all-in.
  double Allin(const BettingState& state) const;

  /// The least raise; none unless a bet is faced that can be raised.
  std::optional<double> MinRaise(const BettingState& state) const;

 private:
  struct Edit {
    bool Adds = true;
    BetSize Size;
  };

  struct NodeEdits {
    std::vector<Edit> Edits;
    bool Used = false;
  };

  bool CanBet(const BettingState& state) const { return state.Faced < Allin(state); }
  double PotAfterCall(const BettingState& state) const { return stakes_.Pot + 2 * (state.Settled + state.Faced); }

  Bets RuleBets(const BettingState& state) const;
  bool AddsAllin(const BettingState& state) const;
  void Apply(const Edit& edit, const BettingState& state, const std::string& code, Bets& bets) const;
  double AmountOf(const BetSize& size, const BettingState& state) const;
  double NominalAmount(const BetSize& size, const BettingState& state) const;
  bool PassesAllinThreshold(double amount, const BettingState& state) const;

  const SolverTask& task_;
  Stakes stakes_;
  std::vector<std::vector<BetSize>> sizes_;  // By rule.
  std::map<std::string, NodeEdits> edits_;   // By node code.
};

}  // namespace quandrel
