#pragma once

#include <map>
#include <memory>
#include <utility>

#include "calculator/cfr_calculator.h"
#include "solver/accessor/solver_accessor.h"

namespace quandrel {

/// A solution with arbitrary strategies, which depend on suits but are the same with suit symmetry on and off. Many of
/// their probabilities are 0. It calculates a street's values when they are first read, and is for one thread.
class PatternedSolution : public ISolverAccessor {
 public:
  explicit PatternedSolution(const std::shared_ptr<const CfrStatic>& cfr_static);

  /// To be changed only before any values are read.
  StrategyContainer& Strategies() { return strategies_; }
  const CfrCalculator& Calculator() const { return calculator_; }

  const std::shared_ptr<const CfrStatic>& Static() const override { return strategies_.Static(); }
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override;
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override;

 private:
  StrategyContainer strategies_;
  CfrCalculator calculator_;
  mutable std::map<std::pair<Runouts, Owner>, std::map<int, Counterfactual>> values_;
};

}  // namespace quandrel
