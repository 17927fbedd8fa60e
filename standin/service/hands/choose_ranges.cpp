/*
 * Replays a chain of bets through one round of preflop betting and returns the ranges and actions
 * of the two players who are left. `ChooseRanges` validates first, because the round is built by
 * dereferencing the stacks and blinds, then feeds each amount to `Play`, which works out whose
 * turn it is and tells the `PreflopLine` of calls and raises. `FlopPlayers` can name the two
 * positions only once the chain is used up, and `RangeOf` then reads the finished line for each.
 * `ToServiceJson` writes such a result as JSON.
 */
#include "service/hands/choose_ranges.h"

#include <algorithm>

#include <fmt/core.h>

#include "domain/json/dto.h"
#include "service/hands/preflop_line.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

using ChooseRangesApi::ActionDto;

constexpr int kMaxPlayers = 10;

/// Covers the rounding of a stack less its ante.
constexpr double kTolerance = 1e-6;

/// One round of betting before the flop.
class BettingRound {
 public:
  BettingRound(const std::vector<double>& stacks, const BlindsDto& blinds)
      : line_(static_cast<int>(stacks.size())), bet_(blinds.BigBlind) {
    // Amounts in the chain leave the ante out, so it comes off the stack here; the blinds stay in,
    // since a bet includes them.
    for (const double stack : stacks) players_.push_back({.Limit = stack - blinds.Ante.value_or(0)});
    // Heads-up the small blind has the button. Otherwise the blinds are the first to act after the flop.
    const bool small_blind_leads = stacks.size() > 2 && blinds.NoSmallBlind != true;
    // With six players and a small blind this is 6 - 2 = 4, the small blind; heads-up it is 2 - 1
    // = 1, the big blind.
    first_after_flop_ = static_cast<int>(stacks.size()) - (small_blind_leads ? 2 : 1);
  }

  ActionDto Play(double amount) {
    const std::optional<int> turn = NextToAct();
    if (!turn) throw ArgumentException("betsChain goes on after the betting has ended");
    const int index = last_ = *turn;
    Player& player = players_[index];
    // A stack of 0.3 less an ante of 0.1 comes to slightly under 0.2 in doubles, so without the
    // tolerance a bet of 0.2 would be refused.
    if (amount > player.Limit + kTolerance)
      throw ArgumentException(fmt::format("Player {} cannot afford {}", index, amount));
    player.IsAllIn = amount > player.Limit - kTolerance;
    // Needs `IsAllIn` to be set already: facing a bet of 2 with a limit of 1.5, an amount of 1.5
    // is an all-in call, while an amount of 1 is a fold.
    player.HasFolded = amount < bet_ && !player.IsAllIn;
    player.HasActed = true;
    if (player.HasFolded) return {index, 'f'};
    if (amount > bet_) return Raise(index, amount);
    line_.Call(index);
    return {index, 'c', amount};
  }

  Pair<int> FlopPlayers() const {
    if (const auto turn = NextToAct())
      throw ArgumentException(fmt::format("betsChain ends with player {} to act", *turn));
    const std::vector<int> left = InOrderFrom(first_after_flop_);
    if (left.size() != 2) throw ArgumentException(fmt::format("betsChain leaves {} players, not two", left.size()));
    return {.IP = left[1], .OOP = left[0]};
  }

  std::string RangeOf(int player) const { return std::string(line_.RangeOf(player)); }

 private:
  struct Player {
    double Limit = 0;       ///< The most that the player can bet.
    bool HasActed = false;  ///< Since the last raise.
    bool HasFolded = false;
    bool IsAllIn = false;
  };

  ActionDto Raise(int index, double amount) {
    bet_ = amount;
    // Everyone else has to answer the raise, so their flags are cleared; those who folded or are
    // all-in are still skipped by `NextToAct`.
    for (Player& player : players_) player.HasActed = &player == &players_[index];
    line_.Raise(index);
    return {index, 'r', amount};
  }

  /// Those who have not folded, once round the table.
  std::vector<int> InOrderFrom(int first) const {
    std::vector<int> order;
    for (size_t step = 0; step < players_.size(); ++step) {
      const int index = static_cast<int>((first + step) % players_.size());
      if (!players_[index].HasFolded) order.push_back(index);
    }
    return order;
  }

  // Looks round the table from the seat after the last player to act. Nobody is next once a single
  // player is left, or once all who remain have acted since the last raise or are all-in.
  std::optional<int> NextToAct() const {
    const std::vector<int> order = InOrderFrom(last_ + 1);
    const auto next = std::ranges::find_if(order, [&](int i) { return !players_[i].HasActed && !players_[i].IsAllIn; });
    return order.size() < 2 || next == order.end() ? std::nullopt : std::optional(*next);
  }

  std::vector<Player> players_;
  PreflopLine line_;
  double bet_;
  int last_ = -1;
  int first_after_flop_;
};

void Validate(const ChooseRangesApi::Input& input) {
  using namespace Preconditions;
  const BlindsDto& blinds = NotNull(input.Blinds, "blinds");
  Positive(Finite(blinds.BigBlind, "bigBlind"), "bigBlind");
  const double ante = NonNegative(Finite(blinds.Ante.value_or(0), "ante"), "ante");
  InRange(NotNull(input.Stacks, "stacks").size(), 2, kMaxPlayers, "the number of stacks");
  // Keeps each player's `Limit` above zero.
  AllMatch(
      input.Stacks, [&](double stack, int) { return stack > ante; }, "stacks");
  AllMatch(
      input.BetsChain, [](double bet, int) { return bet >= 0; }, "betsChain");
}

}  // namespace

ChooseRangesApi::Result ChooseRanges(const ChooseRangesApi::Input& input) {
  Validate(input);
  BettingRound round(*input.Stacks, *input.Blinds);
  std::vector<std::optional<ActionDto>> actions;
  for (const double amount : *input.BetsChain) actions.push_back(round.Play(amount));

  const Pair<int> positions = round.FlopPlayers();
  if (input.Positions && *input.Positions != positions) {
    throw ArgumentException(
        fmt::format("positions do not fit betsChain, which leaves ip {} and oop {}", positions.IP, positions.OOP));
  }
  return {round.RangeOf(positions.IP), round.RangeOf(positions.OOP), std::move(actions)};
}

Json ToServiceJson(const ChooseRangesApi::Result& result) {
  Json::Array actions;
  for (const auto& action : *result.Actions) actions.push_back({WriteMembers(*action)});
  // The ranges go into a fresh result that has no actions, as these are written separately below.
  Json::Object object = WriteMembers(ChooseRangesApi::Result{result.IpRange, result.OopRange});
  WriteProperty(object, "Actions", actions);
  return {std::move(object)};
}

}  // namespace quandrel
