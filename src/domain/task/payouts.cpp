/*
 * Checks that a tournament's payouts are sound and agree with the task they belong to, and adds up
 * the money at stake. `Payouts::Validate` goes from the presence of the seats through the counts
 * and kinds of prize to the amounts, and compares the table with the task last. The helpers rely
 * on that order, since they read `Positions` without checking it.
 */
#include "domain/task/payouts.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include <fmt/core.h>

#include "domain/settings/settings.h"
#include "domain/task/solver_task.h"
#include "utilities/preconditions.h"
#include "utilities/text/multiline.h"

namespace quandrel {
namespace {

using namespace Preconditions;

// Allows for rounding when chip amounts of the payouts are compared with those of the task.
constexpr double kChipTolerance = 1e-5;

double Sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

void ValidateFinite(const Payouts& payouts) {
  ForEachMember(payouts, []<class T>(std::string_view name, const T& member) {
    // Picks out the lists of amounts among the described members. `Knockout` is an optional
    // number, not a list, so it is checked on its own below.
    if constexpr (std::is_same_v<T, std::vector<double>>) {
      for (const double amount : member) Finite(amount, name);
    }
  });
  if (payouts.Knockout) Finite(*payouts.Knockout, "Knockout.Value");
}

/// Checks the amounts at the two players' seats.
void ValidateSeats(const std::vector<double>& by_seat, std::string_view name, Pair<int> seats, Pair<double> expected) {
  for (const Owner owner : kOwners) {
    const std::string position = fmt::format("Positions.{}", ToText(owner));
    // The range check comes before the seat is used as an index. With three seats the allowed
    // values are 0 to 2, and an empty list allows none.
    const int seat = InRange(seats[owner], 0, static_cast<int>(by_seat.size()) - 1, position);
    ApproximatelyEqual(by_seat[seat], expected[owner], kChipTolerance, fmt::format("{}[{}]", name, position));
  }
}

void ValidateTable(const Payouts& payouts, const SolverTask& task) {
  const std::vector<double>& stacks = payouts.StacksOnTheTable;
  const std::vector<double>& bets = payouts.BetsOnTheTable;
  if (bets.empty()) {
    // Without listed bets the table's stacks are what is left behind them: a task stack of 100 and
    // a preflop bet of 2.5 must show 97.5 at the seat. With bets listed, the seat must show the
    // full 100.
    const Pair<double> behind = task.Stacks.Select([&](double stack) { return stack - task.PreflopBet; });
    ValidateSeats(stacks, "StacksOnTheTable", *payouts.Positions, behind);
    return;
  }
  Equal(stacks.size(), bets.size(), "StacksOnTheTable.Length");
  ValidateSeats(stacks, "StacksOnTheTable", *payouts.Positions, task.Stacks);
  ValidateSeats(bets, "BetsOnTheTable", *payouts.Positions, {task.PreflopBet, task.PreflopBet});
  // The sum covers every seat, so bets of players who are not in the spot count towards the pot.
  ApproximatelyEqual(Sum(bets), task.Pot(), kChipTolerance, "BetsOnTheTable.Sum()");
  // Compares seat by seat with "less than", so each player must have chips left: a bet of 2 from a
  // stack of 2 fails.
  IsTrue(std::ranges::equal(bets, stacks, std::less()),
         "BetsOnTheTable.Zip(StacksOnTheTable, (b, s) => b < s).All(d => d)");
}

}  // namespace

std::string PlacesRange::ToString() const { return fmt::format("({}, {})", From, To); }

double Payouts::Total() const {
  // The flat bounty counts once per player left at all tables. Prizes of 100 and 50 with three
  // players and a bounty of 10 make 180.
  return Sum(Places) + static_cast<double>(PlayerCount()) * Knockout.value_or(0) + Sum(ProgressiveKnockouts);
}

void Payouts::Validate(const SolverTask& task, const QuandrelSettings& settings) const {
  // Must stay ahead of `ValidateTable`, which dereferences the positions.
  const Pair<int>& seats = QD_GUARD(NotNull, Positions);
  NotEqual(seats.IP, seats.OOP, "Positions.IP");
  IsFalse(StacksOnTheTable.empty(), "StacksOnTheTable.IsDefaultOrEmpty");
  InRange(std::ssize(StacksOnTheTable), 2, settings.MaxPlayersOnTable, "StacksOnTheTable.Length");
  AtMost(static_cast<ptrdiff_t>(PlayerCount()), settings.MaxPlayersOnTournament, "totalCount");
  if (Knockout) Positive(*Knockout, "Knockout.Value");
  if (IsProgressiveKnockouts()) Equal(ProgressiveKnockouts.size(), PlayerCount(), "ProgressiveKnockouts.Length");
  // At least one source of value is needed: prizes, a flat bounty or progressive bounties.
  QD_GUARD(IsTrue, WithPlaces() || IsKnockout() || IsProgressiveKnockouts());
  // Runs before the table is compared, so the sums and comparisons there work on finite numbers.
  ValidateFinite(*this);
  ValidateTable(*this, task);
}

std::string Payouts::ToStringMultilined(std::string_view indent) const { return MembersMultilined(*this, indent); }

}  // namespace quandrel
