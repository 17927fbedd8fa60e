/*
 * Starts a pass and leaves the work to a StreetCalculator built for that one call. The two
 * Calculate overloads differ in the starting street and in the load callback, which fills the
 * villain's reach at the roots from the flop's weights or from the caller's source.
 */
#include "calculator/cfr_calculator.h"

#include <algorithm>

#include "calculator/street_calculator.h"

namespace quandrel {

// operations_ is built from static_, and pool_ from both, so the order of the members in the class
// must stay. The parameter cfr_static is empty after the move.
CfrCalculator::CfrCalculator(std::shared_ptr<const CfrStatic> cfr_static, const TreeFilter& filter)
    : static_(std::move(cfr_static)), operations_(*static_, filter), pool_(*static_, operations_) {}

CfrCalculator::CfrCalculator(const std::shared_ptr<const CfrStatic>& cfr_static)
    : CfrCalculator(cfr_static, TreeFilter::Full(0, {})) {}

RootCalculatorTarget CfrCalculator::Calculate(const StrategyContainer& strategies, Runouts runouts,
                                              const Pass& pass) const {
  const Street& flop = static_->Streets().Root();
  const auto load = [&](const Segment::Junction&, Content reach) {
    std::ranges::copy(flop.Meta->Weights[Opponent(pass.Hero)], reach.begin());
  };
  return StreetCalculator({*static_, operations_, pool_, strategies, pass}, flop).Descend(runouts, load);
}

RootCalculatorTarget CfrCalculator::Calculate(const StrategyContainer& strategies, const Street& street,
                                              RootSource source, const Pass& pass) const {
  const auto load = [&](const Segment::Junction& root, Content reach) {
    const std::span<const float> known = source(root.Node);
    Preconditions::Equal(known.size(), reach.size(), "cumulative.Length");
    std::copy_n(known.data(), known.size(), reach.data());
  };
  // The street's own runouts make it the target, so the pass calculates from here on instead of
  // first carrying reach further down.
  return StreetCalculator({*static_, operations_, pool_, strategies, pass}, street).Descend(street.Runouts, load);
}

std::string CfrCalculator::ToString() const {
  return RecordText(std::string("CfrCalculator"))
      .Add("CfrStatic", *static_)
      .Add("SizeOf", SizeOf())
      .Add("StreetLocator", static_->Streets())
      .Add("StructureTree", static_->Tree())
      .ToString();
}

}  // namespace quandrel
