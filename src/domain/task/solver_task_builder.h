#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/task/solver_task.h"

namespace quandrel {

/// A task whose required members may still be missing. Neither build validates.
struct SolverTask::Builder {
  std::optional<std::vector<double>> Stacks;  ///< IP, then OOP.
  std::optional<std::string> Flop;
  std::vector<RaiseRule> Rules;
  std::optional<Pair<double>> ExtraAllinPotForBetThreshold;
  bool NoDonkAfterCall = false;
  std::vector<std::string> Lines;
  std::vector<TreeModification> Modifications;
  std::optional<int> PushFoldLimit = 10;
  std::optional<double> AllinThreshold;
  std::optional<Pair<double>> RaiseAllinThreshold;
  std::optional<Pair<double>> BetAllinThreshold;
  std::optional<bool> BetsRounding;
  std::optional<double> PreflopBet;
  double DeadPot = 0;
  std::optional<std::string> IPRange;
  std::optional<std::string> OOPRange;
  std::optional<quandrel::Payouts> Payouts;
  std::optional<quandrel::Rake> Rake;
  std::optional<quandrel::Roots> Roots;
  std::optional<SolverControl> Control;
  std::optional<double> EffectivePrizePool;
  int Version = 0;

  /// Fails without two stacks or without a preflop bet.
  SolverTask Build() const;

  /// Fills what is missing from a small sample spot, so that an empty builder gives a valid task.
  SolverTask BuildSample() const;

  std::string ToString() const;

  BOOST_DESCRIBE_CLASS(Builder, (),
                       (Stacks, Flop, Rules, ExtraAllinPotForBetThreshold, NoDonkAfterCall, Lines, Modifications,
                        PushFoldLimit, AllinThreshold, RaiseAllinThreshold, BetAllinThreshold, BetsRounding, PreflopBet,
                        DeadPot, IPRange, OOPRange, Payouts, Rake, Roots, Control, EffectivePrizePool, Version),
                       (), ())
};

}  // namespace quandrel
