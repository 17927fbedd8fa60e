#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/payouts.h"
#include "domain/task/raise_rule.h"
#include "domain/task/rake.h"
#include "domain/task/roots.h"
#include "domain/task/solver_control.h"
#include "domain/task/tree_modification.h"
#include "utilities/pair.h"

namespace quandrel {

struct QuandrelSettings;

/// The description of one heads-up postflop solve. Amounts are in chips, thresholds are fractions.
/// `Flop` and the ranges are present once it is validated; a task that only lends its sizing to others has none.
struct SolverTask {
  struct Builder;

  Pair<double> Stacks;  ///< Before the preflop bets.
  std::optional<std::string> Flop;
  std::vector<RaiseRule> Rules;
  std::optional<Pair<double>> ExtraAllinPotForBetThreshold;
  bool NoDonkAfterCall = false;
  std::vector<std::string> Lines;
  std::vector<TreeModification> Modifications;
  std::optional<int> PushFoldLimit;
  double AllinThreshold = 1;
  std::optional<Pair<double>> RaiseAllinThreshold;
  std::optional<Pair<double>> BetAllinThreshold;
  bool BetsRounding = true;
  double PreflopBet = 0;  ///< What each player put in before the flop.
  double DeadPot = 0;     ///< What the others left in the pot.
  std::optional<std::string> IPRange;
  std::optional<std::string> OOPRange;
  std::optional<quandrel::Payouts> Payouts;  ///< Excludes `Rake`.
  std::optional<quandrel::Rake> Rake;
  std::optional<quandrel::Roots> Roots;
  std::optional<SolverControl> Control;
  std::optional<double> EffectivePrizePool;
  int Version = 0;

  /// The pot on the flop.
  double Pot() const { return 2 * PreflopBet + DeadPot; }

  /// Raises `PreconditionException` for a missing member, or a number out of range or not finite. Texts are checked
  /// where they are read.
  void Validate(const QuandrelSettings& settings) const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const SolverTask&) const = default;
  BOOST_DESCRIBE_CLASS(SolverTask, (),
                       (Stacks, Flop, Rules, ExtraAllinPotForBetThreshold, NoDonkAfterCall, Lines, Modifications,
                        PushFoldLimit, AllinThreshold, RaiseAllinThreshold, BetAllinThreshold, BetsRounding, PreflopBet,
                        DeadPot, IPRange, OOPRange, Payouts, Rake, Roots, Control, EffectivePrizePool, Version),
                       (), ())
};

}  // namespace quandrel
