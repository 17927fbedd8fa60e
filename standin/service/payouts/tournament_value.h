#pragma once

#include <vector>

#include "domain/task/solver_task.h"
#include "service/payouts/prize_equity.h"
#include "utilities/pair.h"

namespace quandrel {

/// What the two players' stacks are worth in a tournament: prize equity and bounties.
class TournamentValue {
 public:
  /// The others have paid their bets, and the two have the pot between them.
  static TournamentValue AtFlop(const SolverTask& task);

  /// The others have their bets back, as far as the task lists them.
  static TournamentValue BeforeHand(const SolverTask& task);

  /// A player without chips has been knocked out by the other.
  Pair<double> Of(Pair<double> stacks) const;

 private:
  TournamentValue(const Payouts& payouts, const std::vector<double>& field, double shared_chips);

  PrizeEquity prizes_;
  double bounty_per_chip_ = 0;
  Pair<double> reward_for_knocking_out_;  // By the player knocked out.
};

}  // namespace quandrel
