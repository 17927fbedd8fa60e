/*
 * Values the end of a hand for both players, counted from the stack behind plus half the pot. In
 * chips this is plain arithmetic with the rake taken from the winner; with payouts, the final
 * stacks are valued as a tournament and the base is subtracted. The constructor therefore has to
 * convert the base to money before it asks for the gain.
 */
#include "service/tree/payoffs.h"

#include <algorithm>

namespace quandrel {
namespace {

// As a share of all prizes and bounties. Below it a gain is the rounding of the equity, not money.
constexpr double kLeastGain = 1e-12;

Rake CheckedRake(const Rake& rake) {
  Preconditions::InRange(rake.Amount, 0, 1, "Rake.Amount");
  if (rake.Cap) Preconditions::NonNegative(*rake.Cap, "Rake.Cap");
  return rake;
}

}  // namespace

Payoffs::Payoffs(const SolverTask& task, const Stakes& stakes)
    : task_(task),
      stakes_(stakes),
      rake_(CheckedRake(task.Rake.value_or(Rake{}))),
      base_(stakes.Behind.Select([&](double behind) { return behind + stakes.Pot / 2; })) {
  if (!task.Payouts) return;
  tournament_ = TournamentValue::AtFlop(task);
  base_ = tournament_->Of(base_);
  const Pair<double> gain = GainFromPot();
  if (std::max(gain.IP, gain.OOP) <= kLeastGain * task.Payouts->Total()) {
    throw ArgumentException("With these payouts, neither player gains anything from winning the pot");
  }
}

Pair<double> Payoffs::BeforeHand() const {
  return tournament_ ? TournamentValue::BeforeHand(task_).Of(task_.Stacks) : task_.Stacks;
}

Pair<double> Payoffs::GainFromPot() {
  if (!tournament_) return {stakes_.Pot, stakes_.Pot};
  return MakePair([&](Owner player) { return Loss(Opponent(player), 0)[player] - Loss(player, 0)[player]; });
}

Pair<double> Payoffs::Loss(Owner loser, double bets) {
  if (!tournament_) {
    const double stake = stakes_.Pot / 2 + bets;
    return MakePair([&](Owner player) { return player == loser ? -stake : stake - RakeOf(bets); });
  }
  const auto [entry, is_new] = tournament_losses_.try_emplace({loser, bets});
  if (is_new) entry->second = TournamentLoss(loser, bets);
  return entry->second;
}

double Payoffs::RakeOf(double bets) const {
  // The rake is on the whole pot: 5% of a pot of 10 with bets of 5 is 1, or 0.5 under a cap of
  // 0.5.
  const double uncapped = rake_.Amount * (stakes_.Pot + 2 * bets);
  return std::min(uncapped, rake_.Cap.value_or(uncapped));
}

Pair<double> Payoffs::TournamentLoss(Owner loser, double bets) const {
  // The winner's own bet comes back to him, so he gains the pot and the loser's bets. From 100
  // behind each, a pot of 10 and bets of 5, the stacks end at 95 and 115.
  Pair<double> stacks = stakes_.Behind;
  stacks[loser] -= bets;
  stacks[Opponent(loser)] += stakes_.Pot + bets;
  const Pair<double> values = tournament_->Of(stacks);
  return {values.IP - base_.IP, values.OOP - base_.OOP};
}

}  // namespace quandrel
