/*
 * Turns a hand that has been read into a solver key for its flop. `ToKey` adds up what each player
 * paid and had in front before the flop, picks the two players left or refuses the hand, and
 * builds the meta data whose stacks and bets feed the task, the dead pot and the payouts. Indices
 * into `Hand::Players` run through all of it, so the standings and the lists of the meta data
 * share that order. The ranges come from replaying the preflop calls and raises through a
 * `PreflopLine`.
 */
#include "service/hands/hand_key.h"

#include <algorithm>

#include <fmt/core.h>

#include "service/hands/hand_record.h"
#include "service/hands/preflop_line.h"

namespace quandrel {
namespace {

constexpr char kDefaultBet[] = "66%";
constexpr char kDefaultRaise[] = "100%";
constexpr char kDefaultTarget[] = "1%";

/// A player as the flop is dealt.
struct Standing {
  Cents Paid = 0;
  Cents InFront = 0;
  bool HasFolded = false;
};

std::vector<Standing> StandingsAtFlop(const Hand& hand) {
  std::vector<Standing> standings(hand.Players.size());
  for (const Hand::Action& action : hand.Actions) {
    if (action.Phase != Phase::Preflop) break;
    Standing& standing = standings[action.Player];
    // `Paid` adds up over the actions, antes and dead blinds included, while `InFront` is the
    // latest value. Once set, `HasFolded` stays set.
    standing = {standing.Paid + action.Paid, action.InFront, standing.HasFolded || action.Move == HandMove::Fold};
  }
  return standings;
}

Pair<int> FlopPlayers(const Hand& hand, const std::vector<Standing>& standings) {
  if (hand.Board.empty()) throw ArgumentException("it ends before the flop");
  std::vector<int> players;
  for (int i = 0; i < std::ssize(standings); ++i) {
    if (standings[i].HasFolded) continue;
    if (standings[i].Paid == hand.Players[i].Stack) throw ArgumentException("a player is all-in before the flop");
    players.push_back(i);
  }
  if (players.size() == 1) throw ArgumentException("only one player sees the flop, where a solve takes two");
  if (players.size() != 2) throw ArgumentException(fmt::format("{} players see the flop", players.size()));
  // `InFront` leaves out antes and dead money, so unequal antes do not fail this check.
  if (standings[players[0]].InFront != standings[players[1]].InFront || standings[players[0]].InFront == 0) {
    throw ArgumentException("its bets before the flop do not match");
  }
  // Play starts left of the button and goes round to it.
  std::ranges::sort(players, {}, [&](int player) {
    const int seat = hand.Players[player].Seat;
    // False sorts before true, so seats past the button come first and the button itself last.
    // With the button on seat 3, seat 5 gives (false, 5) and seat 2 gives (true, 2), so seat 5 is
    // out of position.
    return std::pair(seat <= hand.ButtonSeat, seat);
  });
  return {.IP = players[1], .OOP = players[0]};
}

/// A task has one preflop bet for both players. Where only one of them paid an ante or a dead blind, each is taken to
/// have paid half: that keeps the pot and both stacks behind as they were.
SolverMetaDto ToMeta(const Hand& hand, const std::vector<Standing>& standings, Pair<int> positions) {
  const Cents both = standings[positions.IP].Paid + standings[positions.OOP].Paid;
  std::vector<double> stacks, bets;
  for (size_t i = 0; i < standings.size(); ++i) {
    // Amounts are doubled so that half of an odd sum is not cut off in whole cents. If one player
    // paid 350 and the other 300, `both` is 650 and each bet is 325; the first, with 9650 behind,
    // gets a stack of 9975. For a folded player the bet is what he paid and the stack what he
    // started with.
    const Cents twice_bet = standings[i].HasFolded ? 2 * standings[i].Paid : both;
    const Cents behind = hand.Players[i].Stack - standings[i].Paid;
    stacks.push_back(ToChips(2 * behind + twice_bet) / 2);
    bets.push_back(ToChips(twice_bet) / 2);
  }
  return {positions.IP, positions.OOP, std::move(stacks), std::move(bets)};
}

/// Summed seat by seat in doubles, because a key is valid only if exactly this sum is its dead pot.
double DeadPot(const SolverMetaDto& meta) {
  double pot = 0;
  for (int i = 0; i < std::ssize(*meta.Bets); ++i) {
    if (i != meta.IpPosition && i != meta.OopPosition) pot += (*meta.Bets)[i];
  }
  return pot;
}

PreflopLine LineOf(const Hand& hand) {
  PreflopLine line(static_cast<int>(hand.Players.size()));
  for (const Hand::Action& action : hand.Actions) {
    if (action.Phase != Phase::Preflop) break;
    // A check goes in as a call, just as `BettingRound` records an amount that matches the bet;
    // posts and folds are not passed on.
    if (action.Move == HandMove::Check || action.Move == HandMove::Call) line.Call(action.Player);
    if (action.Move == HandMove::Bet || action.Move == HandMove::Raise) line.Raise(action.Player);
  }
  return line;
}

SolverTaskDto ToTask(const Hand& hand, const SolverMetaDto& meta) {
  const PreflopLine line = LineOf(hand);
  // The flop is the first three cards of the board, which is six characters. `ToMeta` gave both
  // players the same bet, so either one's serves as the preflop bet.
  return {.StacksArray = std::vector{(*meta.Stacks)[meta.IpPosition], (*meta.Stacks)[meta.OopPosition]},
          .Flop = hand.Board.substr(0, 2 * CommunityCardsCount(Phase::Flop)),
          .Rules = {{RaiseRuleDto{.State = "Bet", .Actions = {{kDefaultBet}}},
                     RaiseRuleDto{.State = "Raise", .Actions = {{kDefaultRaise}}}}},
          .PreflopBet = (*meta.Bets)[meta.IpPosition],
          .DeadPot = DeadPot(meta),
          .IPRange = std::string(line.RangeOf(meta.IpPosition)),
          .OOPRange = std::string(line.RangeOf(meta.OopPosition))};
}

PayoutsDto ToPayouts(const Hand& hand, const SolverMetaDto& meta, const std::string& places) {
  PayoutsDto payouts{.Positions = PairIntDto{meta.IpPosition, meta.OopPosition},
                     .StacksOnTheTable = meta.Stacks,
                     .BetsOnTheTable = meta.Bets,
                     .Places = places};
  // Bounties are passed on only if each player has one; a single zero leaves them out altogether.
  if (std::ranges::count(hand.Players, 0, &Hand::Player::Bounty) == 0) {
    payouts.ProgressiveKnockouts.emplace();
    for (const Hand::Player& player : hand.Players) payouts.ProgressiveKnockouts->push_back(ToChips(player.Bounty));
  }
  payouts.Validate();
  return payouts;
}

}  // namespace

CompoundTaskKeyDto ToKey(const Hand& hand, const PayoutsInfoDto& info) {
  const std::vector<Standing> standings = StandingsAtFlop(hand);
  const SolverMetaDto meta = ToMeta(hand, standings, FlopPlayers(hand, standings));
  SolverTaskDto task = ToTask(hand, meta);
  // A tournament without places gets neither rake nor payouts.
  if (!hand.TournamentId) {
    task.Rake = info.Rake;
  } else if (info.Places) {
    task.Payouts = ToPayouts(hand, meta, *info.Places);
    task.BetsRounding = true;
  }
  return {.Task = std::move(task),
          .Meta = meta,
          .GameHistory = ToGameHistory(hand),
          .TargetExploitability = kDefaultTarget};
}

}  // namespace quandrel
