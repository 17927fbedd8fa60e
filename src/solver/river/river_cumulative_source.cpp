/*
 * Works out both players' reach at every river root once, from the strategies of the earlier
 * streets, and then hands the opponent's reach to the calculator in each pass. As the reach is
 * stored, a pass has no need of those strategies.
 */
#include "solver/river/river_cumulative_source.h"

#include <algorithm>

#include "calculator/node_values.h"

namespace quandrel {

// Only a pointer to `river` is kept, so the street must outlive this object.
RiverCumulativeSource::RiverCumulativeSource(const StrategyContainer& strategies, const quandrel::Street& river)
    : street_(&river), roots_(strategies.Static()->Tree().SemiRoots(Phase::River)) {
  Preconditions::IsTrue(river.Phase() == Phase::River, "runouts.IsFull");
  const StructureTree& tree = strategies.Static()->Tree();
  for (const Owner owner : kOwners) {
    for (const int root : roots_) {
      std::optional<Cumulative> reach = CalculateCumulative(strategies, tree[root].Meta, owner, river.Runouts);
      // A river root's reach is its turn draw's, dealt the river card, so that is the reach that is missing.
      const StructureNode* draw = tree[root].Parent;
      if (!reach && draw) ThrowNoAccessToCumulative(draw->Meta, owner, river.Runouts.Parent());
      if (!reach) ThrowNoAccessToCumulative(tree[root].Meta, owner, river.Runouts);
      reach_[owner].push_back(*std::move(reach));
    }
  }
}

RootCalculatorTarget RiverCumulativeSource::Calculate(const CfrCalculator& calculator,
                                                      const StrategyContainer& strategies, const Pass& pass) const {
  const auto villain_reach = [&](int root) -> std::span<const float> {
    // The binary search needs `roots_` in ascending order and `root` among them. With roots 4, 9
    // and 15, root 9 is at position 1 and gets the second row.
    return reach_[Opponent(pass.Hero)][std::ranges::lower_bound(roots_, root) - roots_.begin()];
  };
  return calculator.Calculate(strategies, *street_, villain_reach, pass);
}

}  // namespace quandrel
