#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/api/node_request.h"
#include "domain/json/nullable_list.h"
#include "utilities/record.h"

namespace quandrel::GetAggregatedNodeInfoApi {

using Input = NodeRequestDto;

/// A row of values: a whole range, a pocket, a starter or a category. Its lists go by the node's actions.
struct BasicInfo {
  std::optional<std::string> Name;
  double Ev = 0;
  double Equity = 0;
  std::optional<std::vector<double>> Probabilities;
  std::optional<std::vector<double>> Evs;
  std::optional<std::vector<double>> InternalWeights;
  double InternalWeight = 0;
  double Combo = 0;
  double Cumulative = 0;
  std::optional<std::vector<double>> Equities;
  std::optional<std::vector<double>> Combos;
  std::optional<std::vector<double>> Cumulatives;
  bool Unreachable = false;
  std::optional<std::vector<bool>> Unreachables;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const BasicInfo&) const = default;
  BOOST_DESCRIBE_CLASS(BasicInfo, (),
                       (Name, Ev, Equity, Probabilities, Evs, InternalWeights, InternalWeight, Combo, Cumulative,
                        Equities, Combos, Cumulatives, Unreachable, Unreachables),
                       (), ())
};

struct Weighted {
  double Value = 0;
  double Weight = 0;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Weighted&) const = default;
  BOOST_DESCRIBE_CLASS(Weighted, (), (Value, Weight), (), ())
};

/// A category's row, and how values are spread within the category.
struct GradientInfo {
  std::optional<BasicInfo> HandInfo;
  NullableList<Weighted> EvsGradient;
  NullableList<Weighted> EquitiesGradient;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const GradientInfo&) const = default;
  BOOST_DESCRIBE_CLASS(GradientInfo, (), (HandInfo, EvsGradient, EquitiesGradient), (), ())
};

/// The pockets that have a made hand, a draw, or both.
struct Category {
  std::optional<std::string> MadeHand;
  std::optional<std::string> Draw;
  NullableList<std::string> Pockets;
  std::optional<GradientInfo> Aggregated;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Category&) const = default;
  BOOST_DESCRIBE_CLASS(Category, (), (MadeHand, Draw, Pockets, Aggregated), (), ())
};

/// A made-hand category and the group it belongs to.
struct MadeHandInfo {
  std::optional<std::string> Name;
  std::optional<std::string> Category;

  std::string ToString() const { return Name.value_or("") + (Category ? "|" + *Category : ""); }

  bool operator==(const MadeHandInfo&) const = default;
  BOOST_DESCRIBE_CLASS(MadeHandInfo, (), (Name, Category), (), ())
};

struct EquityChartPoint {
  double Ev = 0;
  double Weight = 0;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const EquityChartPoint&) const = default;
  BOOST_DESCRIBE_CLASS(EquityChartPoint, (), (Ev, Weight), (), ())
};

struct EquityChart {
  NullableList<EquityChartPoint> Points;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const EquityChart&) const = default;
  BOOST_DESCRIBE_CLASS(EquityChart, (), (Points), (), ())
};

/// One player's view of one node.
struct Frame {
  std::optional<std::string> Player;  ///< "IP" or "OOP".
  std::optional<std::string> NodeId;
  std::optional<std::string> NodeIdEncoding;  ///< Sent by the service when the expected values are still unshifted.
  bool IsLocked = false;
  std::optional<BasicInfo> Aggregated;  ///< The whole range.
  NullableList<BasicInfo> Pockets;
  NullableList<BasicInfo> Starters;
  NullableList<GetAggregatedNodeInfoApi::EquityChart> EquityChart;
  NullableList<Category> Categories;
  NullableList<MadeHandInfo> MadeHand;
  NullableList<std::string> Draw;
  double EffectivePrizePool = 0;

  /// Lowers every expected value: in the rows, the charts and the categories with their gradients.
  void SubtractFromEvs(double shift);

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Frame&) const = default;
  BOOST_DESCRIBE_CLASS(Frame, (),
                       (Player, NodeId, NodeIdEncoding, IsLocked, Aggregated, Pockets, Starters, EquityChart,
                        Categories, MadeHand, Draw, EffectivePrizePool),
                       (), ())
};

/// A reference to a frame.
struct FrameMeta {
  int FrameIndex = 0;  ///< In `Result::Content`.
  std::optional<std::string> Mode;
  std::optional<std::string> NodeId;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const FrameMeta&) const = default;
  BOOST_DESCRIBE_CLASS(FrameMeta, (), (FrameIndex, Mode, NodeId), (), ())
};

/// The frames that one tab shows: for each position and for the next node.
struct TabInfo {
  std::optional<FrameMeta> IP;
  std::optional<FrameMeta> OOP;
  std::optional<FrameMeta> Next;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const TabInfo&) const = default;
  BOOST_DESCRIBE_CLASS(TabInfo, (), (IP, OOP, Next), (), ())
};

/// The tabs of the host's screen.
struct FrameDescriptors {
  std::optional<TabInfo> PocketHand;
  std::optional<TabInfo> MadeHand;
  std::optional<TabInfo> StrategyRange;
  std::optional<TabInfo> RangeRange;
  std::optional<TabInfo> Tables;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const FrameDescriptors&) const = default;
  BOOST_DESCRIBE_CLASS(FrameDescriptors, (), (PocketHand, MadeHand, StrategyRange, RangeRange, Tables), (), ())
};

struct Result {
  std::optional<FrameDescriptors> Descriptors;
  NullableList<Frame> Content;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (), (Descriptors, Content), (), ())
};

}  // namespace quandrel::GetAggregatedNodeInfoApi
