#pragma once

#include <cmath>
#include <map>
#include <string>

#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/get_aggregated_runouts_info.h"
#include "host_fixture.h"

namespace quandrel::harness {

using Row = GetAggregatedNodeInfoApi::BasicInfo;

/// A node and the cards dealt there.
struct Place {
  std::string Node;
  std::string Runouts;

  friend std::ostream& operator<<(std::ostream& out, const Place& place) {
    return out << place.Node << ' ' << place.Runouts;
  }
};

/// One player's side of a node.
struct Side {
  Row Total;
  std::map<std::string, Row> Pockets;
  std::map<std::string, std::vector<std::string>> Categories;  ///< The pockets of each made hand and draw.
  bool IsLocked = false;

  static Side Of(const GetAggregatedNodeInfoApi::Frame& frame) {
    Side side{.Total = frame.Aggregated.value(), .IsLocked = frame.IsLocked};
    for (const auto& row : frame.Pockets.value()) side.Pockets[row.value().Name.value()] = *row;
    for (const auto& category : frame.Categories.value()) {
      auto& pockets = side.Categories[category.value().MadeHand.value_or(category->Draw.value_or(""))];
      for (const auto& pocket : category->Pockets.value()) pockets.push_back(pocket.value());
    }
    return side;
  }
};

/// The views of one entry's solution.
struct SolutionReader {
  const harness::Player& Player;
  Guid Id;

  Reply Ask(std::string_view name, const Place& place) const {
    return Player.Call(name, {NodeRequestDto{Id, place.Node, place.Runouts}});
  }

  Pair<Side> Node(const Place& place) const {
    const auto info = Ask("GetAggregatedNodeInfo", place).As<GetAggregatedNodeInfoApi::Result>();
    Pair<Side> sides;
    for (const auto& frame : info.Content.value()) sides[ParseOwner(frame.value().Player.value())] = Side::Of(*frame);
    return sides;
  }

  /// By the card of the node's street.
  Pair<std::map<std::string, GetAggregatedRunoutsInfoApi::PlayerData>> Cards(const Place& place) const {
    const auto info = Ask("GetAggregatedRunoutsInfo", place).As<GetAggregatedRunoutsInfoApi::Result>();
    return Pair{info.IP.value(), info.OOP.value()}.Select([](const GetAggregatedRunoutsInfoApi::Frame& frame) {
      std::map<std::string, GetAggregatedRunoutsInfoApi::PlayerData> cards;
      for (const auto& data : frame.Content.value()) EXPECT_TRUE(cards.emplace(data.Card.value(), data).second);
      return cards;
    });
  }
};

/// A spot with a pot of 1000, one bet size and ranges that treat all suits alike.
inline CompoundTaskKeyDto SymmetricKey(const std::string& flop) {
  auto key = *FromJsonText<CompoundTaskKeyDto>(R"({"targetExploitability": "0.2%", "task": {
      "stacks": 2400, "preflopBet": 400, "deadPot": 200, "betsRounding": false,
      "oopRange": "AA,QQ,77,AKs,AQs,QJs,65s,50:AKo", "ipRange": "KK,JJ,88,AJs,KQs,JTs,T8s,54s,50:AQo",
      "rules": [{"state": "Bet", "actions": ["50%"]}, {"state": "Raise", "actions": ["100%"]}]}})");
  key.Task->Flop = flop;
  return key;
}

/// For the rows of a node and for the cards of a street, with an EV in chips of a pot of 1000.
template <class Actual, class Expected>
void ExpectSameValues(const Actual& actual, const Expected& expected, double tolerance) {
  EXPECT_THAT(actual.Ev, testing::NanSensitiveDoubleNear(expected.Ev, 1000 * tolerance));
  EXPECT_THAT(actual.Equity, testing::NanSensitiveDoubleNear(expected.Equity, tolerance));
  ASSERT_EQ(actual.Probabilities.has_value(), expected.Probabilities.has_value());
  if (!expected.Probabilities) return;
  EXPECT_THAT(*actual.Probabilities, testing::Pointwise(testing::DoubleNear(tolerance), *expected.Probabilities));
}

inline void ExpectSameNode(const Pair<Side>& actual, const Pair<Side>& expected, double tolerance) {
  for (const Owner player : kOwners) {
    ASSERT_EQ(actual[player].Pockets.size(), expected[player].Pockets.size());
    for (const auto& [pocket, row] : expected[player].Pockets) {
      SCOPED_TRACE(pocket);
      ExpectSameValues(actual[player].Pockets.at(pocket), row, tolerance);
      EXPECT_NEAR(actual[player].Pockets.at(pocket).Combo, row.Combo, tolerance);
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace quandrel::harness
