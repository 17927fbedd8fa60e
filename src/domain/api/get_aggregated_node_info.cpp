/*
 * Shifts the expected values of a frame and prints frames and results over several lines.
 * `EvShifter` walks the nested members by overload: containers recurse into their items, and each
 * struct overload names the parts that hold expected values.
 */
#include "domain/api/get_aggregated_node_info.h"

#include <fmt/core.h>

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel::GetAggregatedNodeInfoApi {
namespace {

/// Subtracts `shift` from every expected value below a member of a frame, passing over what is absent.
struct EvShifter {
  double shift;

  void operator()(double& ev) const { ev -= shift; }
  void operator()(Weighted& ev) const { ev.Value -= shift; }
  void operator()(EquityChartPoint& point) const { point.Ev -= shift; }
  void operator()(EquityChart& chart) const { Apply(chart.Points); }
  void operator()(BasicInfo& row) const { Apply(row.Ev, row.Evs); }
  // `EquitiesGradient` is left out because it has the same element type, and the shift would
  // change equities as well.
  void operator()(GradientInfo& gradient) const { Apply(gradient.HandInfo, gradient.EvsGradient); }
  void operator()(Category& category) const { Apply(category.Aggregated); }

  template <class T>
  void operator()(std::optional<T>& value) const {
    // Lists may hold absent items, so this also covers the elements that the vector overload
    // passes on.
    if (value) Apply(*value);
  }

  template <class T>
  void operator()(std::vector<T>& items) const {
    for (T& item : items) Apply(item);
  }

  template <class... Members>
  void Apply(Members&... members) const {
    ((*this)(members), ...);
  }
};

}  // namespace

void Frame::SubtractFromEvs(double shift) {
  // The shift is relative, so a second call lowers the values again: 4 with a shift of 1.5 gives
  // 2.5, then 1.
  EvShifter{shift}.Apply(Aggregated, Pockets, Starters, EquityChart, Categories);
}

std::string Frame::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("GetAggregatedNodeInfoApi.Frame[" + Player.value_or("") + "]", indent)
      .Append(NodeId, "NodeId")
      .Append(NodeIdEncoding, "NodeIdEncoding")
      .Append(IsLocked, "IsLocked")
      .Append(Aggregated, "Aggregated")
      .Append(Pockets, "Pockets")
      .Append(Starters, "Starters")
      .Append(EquityChart, "EquityChart")
      .Append(Categories, "Categories")
      .AppendOnOneLine(MadeHand, "MadeHand")
      .AppendOnOneLine(Draw, "Draw")
      .Append(EffectivePrizePool, "EffectivePrizePool")
      .ToString();
}

std::string FrameDescriptors::ToStringMultilined(std::string_view indent) const {
  return MembersMultilined(*this, indent);
}

std::string Result::ToStringMultilined(std::string_view indent) const {
  MultilineHelper lines("GetAggregatedNodeInfoApi.Result", indent);
  lines.Append(Descriptors, "");
  for (size_t i = 0; Content && i < Content->size(); ++i) {
    const std::optional<Frame>& frame = (*Content)[i];
    // Numbers start at 0 to match `FrameMeta::FrameIndex`; an absent frame keeps its number and
    // prints "null".
    lines.AppendValue(fmt::format("{}/{}.", i, Content->size()), "");
    frame ? lines.Append(*frame, "") : lines.AppendValue("null", "");
  }
  return lines.ToString();
}

}  // namespace quandrel::GetAggregatedNodeInfoApi
