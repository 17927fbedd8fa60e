#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/api/node_request.h"
#include "utilities/record.h"

namespace quandrel::GetAggregatedRunoutsInfoApi {

using Input = NodeRequestDto;

/// What a player's range gets on one card. A value that the solution does not hold is NaN.
struct PlayerData {
  std::optional<std::string> Card;
  double Ev = 0;
  double Equity = 0;
  /// By action, of whoever acts at the node; none where the solution keeps no strategy. Read from the solver, only the
  /// acting player has them; read from a river's summary, both players do.
  std::optional<std::vector<double>> Probabilities;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const PlayerData&) const = default;
  BOOST_DESCRIBE_CLASS(PlayerData, (), (Card, Ev, Equity, Probabilities), (), ())
};

/// One player's view.
struct Frame {
  std::optional<std::vector<PlayerData>> Content;  ///< One entry for each card that can come next.
  double EffectivePrizePool = 0;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Frame&) const = default;
  BOOST_DESCRIBE_CLASS(Frame, (), (Content, EffectivePrizePool), (), ())
};

struct Result {
  std::optional<Frame> IP;
  std::optional<Frame> OOP;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (), (IP, OOP), (), ())
};

}  // namespace quandrel::GetAggregatedRunoutsInfoApi
