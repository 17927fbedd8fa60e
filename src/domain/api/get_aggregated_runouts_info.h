#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/guid.h"
#include "utilities/record.h"

namespace quandrel::GetAggregatedRunoutsInfoApi {

struct Input {
  quandrel::Guid Guid;  ///< The history entry of the solution.
  std::optional<std::string> NodeId;
  std::optional<std::string> Runouts;  ///< The turn card, then the river card; "#" or empty for none.

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  BOOST_DESCRIBE_CLASS(Input, (), (Guid, NodeId, Runouts), (), ())
};

/// What a player's range gets on one card. A value that the solution does not hold is NaN.
struct PlayerData {
  std::optional<std::string> Card;
  double Ev = 0;
  double Equity = 0;
  std::optional<std::vector<double>> Probabilities;  ///< By action; none unless the player acts at the node.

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
