#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "service/hands/scanning.h"
#include "utilities/enum_names.h"
#include "utilities/phase.h"
#include "utilities/time/date_time.h"

namespace quandrel {

/// What a player does. `Post` is any other blind that counts as a bet, `DeadPost` one that does not.
enum class HandMove { Ante, SmallBlind, BigBlind, Post, DeadPost, Fold, Check, Call, Bet, Raise };
BOOST_DESCRIBE_ENUM(HandMove, Ante, SmallBlind, BigBlind, Post, DeadPost, Fold, Check, Call, Bet, Raise)

/// Whether the move is paid before the cards are seen.
constexpr bool IsForced(HandMove move) { return move < HandMove::Fold; }

/// One played hand of no-limit hold'em.
struct Hand {
  struct Player {
    int Seat = 0;
    std::string Name;
    Cents Stack = 0;  ///< Before antes and blinds.
    Cents Bounty = 0;
    std::string Cards;  ///< "AhKd"; empty when never shown.
    bool IsHero = false;
    bool Showed = false;
    Cents Returned = 0;  ///< Of a bet that nobody called.
    Cents Won = 0;
  };

  struct Action {
    int Player = 0;  ///< Index into `Players`.
    quandrel::Phase Phase = quandrel::Phase::Preflop;
    HandMove Move = HandMove::Fold;
    Cents Paid = 0;     ///< By this action.
    Cents InFront = 0;  ///< The player's bet on this street afterwards, without dead money.
    Cents Behind = 0;   ///< The player's stack afterwards.
  };

  std::string Id;
  std::optional<std::string> TournamentId;  ///< None in a cash game.
  std::string Table;
  DateTime When;
  int ButtonSeat = 0;
  Cents SmallBlind = 0;
  Cents BigBlind = 0;
  std::vector<Player> Players;  ///< Those dealt in, in the order in which they act before the flop.
  std::vector<Action> Actions;
  std::string Board;        ///< "AhKd2c7s".
  bool IsComplete = false;  ///< The text goes on until the pot is won.

  bool HasSmallBlind() const { return std::ranges::count(Actions, HandMove::SmallBlind, &Action::Move) > 0; }
};

}  // namespace quandrel
