#pragma once

#include <map>
#include <optional>
#include <utility>

#include "domain/task/solver_task.h"
#include "service/payouts/tournament_value.h"
#include "service/tree/stakes.h"

namespace quandrel {

/// What the ends of a hand are worth, in chips or in a tournament's money. Outcomes are counted from `Base`, so that
/// they keep their digits as floats.
class Payoffs {
 public:
  /// Of a validated task, which must outlive this.
  Payoffs(const SolverTask& task, const Stakes& stakes);

  /// Whether one player wins exactly what the other loses.
  bool IsZeroSum() const { return !tournament_ && rake_.IsEmpty(); }

  /// The worth of the stack behind and half the flop pot.
  Pair<double> Base() const { return base_; }

  /// The worth of the starting stack.
  Pair<double> BeforeHand() const;

  /// What winning the flop pot uncontested gains over giving it up, before rake.
  Pair<double> GainFromPot();

  /// The outcome when `loser` loses the pot and `bets` more.
  Pair<double> Loss(Owner loser, double bets);

  /// The outcome for each player of a split pot into which both have put `bets`.
  double Tie(double bets) const { return -RakeOf(bets) / 2; }

 private:
  double RakeOf(double bets) const;
  Pair<double> TournamentLoss(Owner loser, double bets) const;

  const SolverTask& task_;
  Stakes stakes_;
  Rake rake_;
  std::optional<TournamentValue> tournament_;
  Pair<double> base_;
  std::map<std::pair<Owner, double>, Pair<double>> tournament_losses_;  // Many leaves share an amount.
};

}  // namespace quandrel
