/*
 * Holds the outcome of parsing a hand, the hand itself and the hero's details as a plain JSON
 * record in which any member may be absent.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/json/dto.h"
#include "domain/parser/hand_history.h"

namespace quandrel {

/// The parsed hand that a spot was taken from.
struct GameHistoryDto {
  std::optional<std::string> ParseStatus;
  std::optional<std::string> FailureDetails;
  std::optional<HandHistoryDto> History;
  std::optional<std::string> HeroId;
  std::optional<std::string> HistoryId;
  std::optional<std::string> HistoryIdDetailed;
  std::optional<std::string> HeroHand;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const GameHistoryDto&) const = default;
  // Boost.Describe sees only the members listed here, so a new field must be added to this list
  // too; the defaulted comparison picks it up unaided.
  BOOST_DESCRIBE_CLASS(GameHistoryDto, (),
                       (ParseStatus, FailureDetails, History, HeroId, HistoryId, HistoryIdDetailed, HeroHand), (), ())
};

}  // namespace quandrel
