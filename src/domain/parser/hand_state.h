/*
 * Holds the records for the steps of a parsed hand, where a step may carry one player's action.
 * The member lists given to BOOST_DESCRIBE_CLASS let generic code walk the fields, so a field left
 * out of its list still compiles but is not seen there.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/record.h"

namespace quandrel {

/// A move or a forced bet in a parsed hand.
struct PlayerActionDto {
  int PositionOnTable = 0;
  double Chips = 0;
  std::optional<std::string> Type;
  double ChipsLeft = 0;
  double ChipsInFront = 0;
  std::optional<std::string> Phase;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const PlayerActionDto&) const = default;
  BOOST_DESCRIBE_CLASS(PlayerActionDto, (), (PositionOnTable, Chips, Type, ChipsLeft, ChipsInFront, Phase), (), ())
};

/// One step of a parsed hand.
struct HandStateDto {
  std::optional<std::string> Phase;
  std::optional<PlayerActionDto> Action;
  std::optional<std::string> StateString;
  std::optional<bool> IsLast;
  // Absent and empty are different values here, and the defaulted == tells them apart.
  std::optional<std::vector<double>> Pot;
  std::optional<std::string> PokerId;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const HandStateDto&) const = default;
  BOOST_DESCRIBE_CLASS(HandStateDto, (), (Phase, Action, StateString, IsLast, Pot, PokerId), (), ())
};

}  // namespace quandrel
