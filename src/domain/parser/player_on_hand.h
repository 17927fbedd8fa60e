/*
 * Gathers what a parsed hand tells about one player: the seat, the chips, the cards and, if given,
 * the result, with the player's actions held in the same record that the hand steps use.
 * Comparison goes by value, member by member.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/json/nullable_list.h"
#include "domain/parser/hand_state.h"
#include "utilities/record.h"

namespace quandrel {

/// How a parsed hand ended for one player.
struct HandResultDto {
  double TotalBet = 0;
  double TotalWon = 0;
  bool HasShowDown = false;

  static constexpr bool PrintsAsJson = true;
  // Doubles are compared exactly, so a total summed as 0.1 + 0.2 does not equal one written as
  // 0.3.
  bool operator==(const HandResultDto&) const = default;
  BOOST_DESCRIBE_CLASS(HandResultDto, (), (TotalBet, TotalWon, HasShowDown), (), ())
};

/// A player of a parsed hand.
struct PlayerOnHandDto {
  int PositionOnTable = 0;
  std::optional<std::string> Name;
  std::optional<bool> IsHero;
  std::optional<std::string> PositionName;
  int SeatPosition = 0;
  std::optional<std::string> SeatType;
  double InitialChipCount = 0;
  double Bounty = 0;
  std::optional<std::string> Hand;
  std::optional<std::string> HandCombination;
  bool Folded = false;
  // No result is not the same as a result of zeros: the two compare unequal.
  std::optional<HandResultDto> Result;
  NullableList<PlayerActionDto> PostActions;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const PlayerOnHandDto&) const = default;
  BOOST_DESCRIBE_CLASS(PlayerOnHandDto, (),
                       (PositionOnTable, Name, IsHero, PositionName, SeatPosition, SeatType, InitialChipCount, Bounty,
                        Hand, HandCombination, Folded, Result, PostActions),
                       (), ())
};

}  // namespace quandrel
