#pragma once

#include <span>
#include <vector>

#include "calculator/cfr_calculator.h"

namespace quandrel {

/// Both players' reach at the roots of one river street, from which that street can be calculated on its own.
class RiverCumulativeSource {
 public:
  /// From the flop and turn strategies in a container. Raises `PreconditionException` unless `river` is a river street.
  RiverCumulativeSource(const StrategyContainer& strategies, const quandrel::Street& river);

  const quandrel::Street& Street() const { return *street_; }

  /// One pass over the street, on the calling thread. Of `strategies` it needs only that street's.
  RootCalculatorTarget Calculate(const CfrCalculator& calculator, const StrategyContainer& strategies,
                                 const Pass& pass) const;

 private:
  const quandrel::Street* street_;
  std::span<const int> roots_;
  Pair<std::vector<Cumulative>> reach_;  ///< In the order of `roots_`.
};

}  // namespace quandrel
