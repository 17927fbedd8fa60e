#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json/json.h"
#include "domain/json/nullable_list.h"
#include "domain/task/blinds_dto.h"
#include "domain/task/pair_dto.h"
#include "domain/task/rake.h"
#include "domain/user/tournament.h"
#include "utilities/record.h"

namespace quandrel::ChooseRangesApi {

/// A preflop spot to choose the two ranges for.
struct Input {
  std::optional<std::vector<double>> Stacks;
  std::optional<std::vector<double>> BetsChain;
  std::optional<PairIntDto> Positions;
  std::optional<BlindsDto> Blinds;
  std::optional<TournamentDto> Tournament;
  std::optional<RakeDto> Rake;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  BOOST_DESCRIBE_CLASS(Input, (), (Stacks, BetsChain, Positions, Blinds, Tournament, Rake), (), ())
};

/// A preflop action that leads to the spot.
struct ActionDto {
  int Player = 0;
  char16_t Action = 0;  ///< One letter, in UTF-16.
  std::optional<double> Amount;

  /// The host's form, with the letter's code as a number. The service's form, which is the one that is read, has the
  /// letter as a text; `WriteMembers` gives that.
  Json ToJson() const;

  bool operator==(const ActionDto&) const = default;
  BOOST_DESCRIBE_CLASS(ActionDto, (), (Player, Action, Amount), (), ())
};

struct Result {
  std::optional<std::string> IpRange;
  std::optional<std::string> OopRange;
  NullableList<ActionDto> Actions;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (), (IpRange, OopRange, Actions), (), ())
};

}  // namespace quandrel::ChooseRangesApi
