#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/json/nullable_list.h"
#include "domain/parser/hand_state.h"
#include "domain/parser/player_on_hand.h"
#include "domain/parser/tourney_info.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

struct Json;

namespace PokerParser {

/// The blinds of a parsed hand. Unlike a user's `BlindStructureDto`, it always has all three.
struct BlindStructureDto {
  double Ante = 0;
  double SmallBlind = 0;
  double BigBlind = 0;

  bool operator==(const BlindStructureDto&) const = default;
  BOOST_DESCRIBE_CLASS(BlindStructureDto, (), (Ante, SmallBlind, BigBlind), (), ())
};

}  // namespace PokerParser

/// A hand as the parser service describes it. The library keeps it in the solution key and interprets none of it.
struct HandHistoryDto {
  std::optional<TourneyInfoDto> Tourney;
  std::optional<std::string> HandID;
  std::optional<DateTime> When;
  std::optional<std::string> TableName;
  std::optional<PokerParser::BlindStructureDto> Blinds;
  std::optional<bool> HasSmallBlind;
  NullableList<PlayerOnHandDto> Players;
  NullableList<HandStateDto> HandStates;
  std::optional<std::string> Cards;
  std::optional<bool> IsPartialHistory;
  std::optional<double> HarringtonsM;
  std::optional<double> BigBlinds;
  std::optional<bool> IsCashHistory;

  /// A hand that was read always has `When`, `HasSmallBlind` and `IsPartialHistory`: a missing one takes its default.
  static HandHistoryDto FromJson(const Json& node);

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const HandHistoryDto&) const = default;
  BOOST_DESCRIBE_CLASS(HandHistoryDto, (),
                       (Tourney, HandID, When, TableName, Blinds, HasSmallBlind, Players, HandStates, Cards,
                        IsPartialHistory, HarringtonsM, BigBlinds, IsCashHistory),
                       (), ())
};

}  // namespace quandrel
