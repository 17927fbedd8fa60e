/*
 * Values the stacks of two players as prize equity plus bounties. Each factory checks the payouts,
 * gathers the other players' stacks and hands them to the constructor, which prepares the prize
 * model and reduces the bounties to a rate per chip and a reward for each knockout. Of then only
 * combines these, so one object serves many splits of the same shared chips. The task must have
 * its payouts and positions set.
 */
#include "service/payouts/tournament_value.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "service/tree/chips.h"

namespace quandrel {
namespace {

// The other half of a progressive bounty goes on the winner's own head.
constexpr double kProgressiveShareInCash = 0.5;

double Sum(std::span<const double> values) { return std::accumulate(values.begin(), values.end(), 0.0); }

void RequireWithin(std::span<const double> values, double least, std::string_view name) {
  for (const double value : values) Preconditions::InRange(value, least, kMaxChips, name);
}

// The stacks of all but the two players, less the bets given by seat.
std::vector<double> FieldOf(const Payouts& payouts, std::span<const double> bets) {
  RequireWithin(payouts.Places, 0, "Places");
  RequireWithin(payouts.ProgressiveKnockouts, 0, "ProgressiveKnockouts");
  RequireWithin({{payouts.Knockout.value_or(0)}}, 0, "Knockout");

  std::vector<double> field = payouts.StacksOnOtherTables;
  for (int seat = 0; seat < std::ssize(payouts.StacksOnTheTable); ++seat) {
    if (seat == payouts.Positions->IP || seat == payouts.Positions->OOP) continue;
    field.push_back(payouts.StacksOnTheTable[seat] - (bets.empty() ? 0 : bets[seat]));
  }
  // Checked after the bets are taken off, since PrizeEquity divides by the smallest of these
  // stacks.
  RequireWithin(field, kMinChips, "the stack of another player");
  return field;
}

bool PaysBounty(const Payouts& payouts, int place) {
  // Without a range every place pays. The ends may come in either order, and both count.
  const auto& range = payouts.KnockoutsPlacesRange;
  return !range || (place >= std::min(range->From, range->To) && place <= std::max(range->From, range->To));
}

// Of the places still to be played for.
double ShareOfPlacesWithBounty(const Payouts& payouts) {
  // With 6 players left and a range of 1 to 3, this gives 3 / 6 = 0.5.
  const int players = static_cast<int>(payouts.PlayerCount());
  int count = 0;
  for (int place = 1; place <= players; ++place) count += PaysBounty(payouts, place);
  return static_cast<double>(count) / players;
}

}  // namespace

TournamentValue TournamentValue::AtFlop(const SolverTask& task) {
  const Payouts& payouts = *task.Payouts;
  return {payouts, FieldOf(payouts, payouts.BetsOnTheTable), task.Stacks.IP + task.Stacks.OOP + task.DeadPot};
}

TournamentValue TournamentValue::BeforeHand(const SolverTask& task) {
  return {*task.Payouts, FieldOf(*task.Payouts, {}), task.Stacks.IP + task.Stacks.OOP};
}

TournamentValue::TournamentValue(const Payouts& payouts, const std::vector<double>& field, double shared_chips)
    : prizes_(payouts.Places, field, shared_chips) {
  const bool flat_by_chips = payouts.KnockoutsModel == KnockoutsModel::Proportional;
  const bool progressive_by_chips = payouts.ProgressiveKnockoutsModel == ProgressiveKnockoutsModel::Proportional;
  const double flat = payouts.Knockout.value_or(0);
  const int players = static_cast<int>(payouts.PlayerCount());

  // Bounties shared out by chips form one pool, progressive ones at their full amount. A flat 10
  // for 5 players makes 50; if half the places pay and 1000 chips are in play, each chip is worth
  // 0.025.
  const double pool =
      (flat_by_chips ? flat * players : 0) + (progressive_by_chips ? Sum(payouts.ProgressiveKnockouts) : 0);
  bounty_per_chip_ = pool * ShareOfPlacesWithBounty(payouts) / (Sum(field) + shared_chips);

  // Whoever is knocked out now finishes in the last place still open, so if that place pays no
  // bounty, there is no reward by head.
  if (!PaysBounty(payouts, players)) return;
  const bool by_head = payouts.IsProgressiveKnockouts() && !progressive_by_chips;
  reward_for_knocking_out_ = payouts.Positions->Select([&](int seat) {
    return (flat_by_chips ? 0 : flat) + (by_head ? kProgressiveShareInCash * payouts.ProgressiveKnockouts[seat] : 0);
  });
}

Pair<double> TournamentValue::Of(Pair<double> stacks) const {
  Pair<double> values = Pair<double>::FromValues(prizes_.Of(stacks.IP, stacks.OOP));
  for (const Owner player : kOwners) {
    values[player] += bounty_per_chip_ * stacks[player];
    // The reward is looked up by the loser but credited to the survivor. Only a stack of exactly
    // zero counts as knocked out.
    if (stacks[Opponent(player)] == 0) values[player] += reward_for_knocking_out_[Opponent(player)];
  }
  return values;
}

}  // namespace quandrel
