#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calculator/cfr_calculator.h"
#include "solver/accessor/river_data.h"

namespace quandrel {

/// A summary of every river of a solution, which answers for whole ranges without solving a river again.
///
/// It takes no lock: fill it first, and share it only then.
class RiverRunoutsBackup {
 public:
  /// With no rivers.
  explicit RiverRunoutsBackup(std::shared_ptr<const CfrStatic> cfr_static);

  const std::shared_ptr<const CfrStatic>& Static() const { return static_; }

  /// Replaces its content with a summary of every river, made in parallel. `strategies` must have all the streets and
  /// must not change meanwhile. Nodes outside the calculator's filter get no values.
  void Fill(const CfrCalculator& calculator, const StrategyContainer& strategies, const ControlToken& token = {});

  /// An empty item in place of any earlier one, to be restored. Null unless a river street has exactly these runouts.
  RiverData* Add(Runouts runouts);

  /// Null unless it holds exactly these runouts.
  const RiverData* Find(Runouts runouts) const;

  /// In street order.
  std::vector<const RiverData*> Data() const;

  std::string ToString() const { return "RiverRunoutsBackup{}"; }

 private:
  std::shared_ptr<const CfrStatic> static_;
  std::shared_ptr<const RiverLayout> layout_;
  std::vector<std::optional<RiverData>> data_;  ///< By street index.
};

}  // namespace quandrel
