#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "calculator/calculator_operations.h"
#include "calculator/calculator_pool.h"
#include "calculator/pass.h"
#include "calculator/strategy_container.h"
#include "utilities/function_ref.h"

namespace quandrel {

/// Runs passes over the streets of a solve. On each street a pass multiplies the villain's reach down the betting tree,
/// calculates the child streets, evaluates the leaves and adds the hero's values back up.
///
/// Child streets run in parallel on the work's runner and are added in child order, so the bits do not depend on the
/// number of threads. Passes may overlap unless one updates strategies that another reads.
class CfrCalculator {
 public:
  /// The villain's reach at one of a street's roots, by its node index.
  using RootSource = FunctionRef<std::span<const float>(int node)>;

  /// Nodes outside the filter are left out, and are worth nothing to their parents.
  CfrCalculator(std::shared_ptr<const CfrStatic> cfr_static, const TreeFilter& filter);
  explicit CfrCalculator(const std::shared_ptr<const CfrStatic>& cfr_static);

  /// From the ranges on the flop. The pass only carries the reach down as far as `runouts` and the work's own fixed
  /// cards lead, and calculates everything from that street on. It does nothing more if they lead to no street.
  RootCalculatorTarget Calculate(const StrategyContainer& strategies, Runouts runouts, const Pass& pass) const;

  /// One street and those below it, from reach that is known.
  RootCalculatorTarget Calculate(const StrategyContainer& strategies, const Street& street, RootSource source,
                                 const Pass& pass) const;

  /// The bytes of the working rows that it has made so far. Any thread may ask at any time.
  int64_t SizeOf() const { return pool_.SizeOf(); }

  std::string ToString() const;

 private:
  std::shared_ptr<const CfrStatic> static_;
  CalculatorOperations operations_;
  mutable CalculatorPool pool_;
};

}  // namespace quandrel
