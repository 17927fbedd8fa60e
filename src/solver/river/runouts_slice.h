#pragma once

#include <string>

#include "solver/accessor/solver_accessor.h"
#include "solver/river/river_cumulative_source.h"

namespace quandrel {

/// Both players' reach and values at every node of one river street at a time. Its rows serve one street after
/// another. As an accessor it answers the nodes of the street calculated last. It takes no lock.
class RunoutsSlice final : public ISolverAccessor {
 public:
  /// Both must outlive the slice.
  RunoutsSlice(const CfrCalculator& calculator, const StrategyContainer& strategies)
      : calculator_(calculator), strategies_(strategies), backup_(strategies.Static()) {}

  /// Replaces the values by those of the source's street, in one pass like `pass` for each player.
  Pair<RootCalculatorTarget> Calculate(const RiverCumulativeSource& source, Pass pass = {});

  /// Forgets the values.
  void Clear() { street_ = nullptr; }

  /// Null while there are no values.
  const quandrel::Street* Street() const { return street_; }

  /// The rows in place, for a reader that needs no copies.
  const CfrBackup& Backup() const { return backup_; }

  const std::shared_ptr<const CfrStatic>& Static() const override { return strategies_.Static(); }
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override;
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override;

  std::string ToString() const;

 private:
  const CfrCalculator& calculator_;
  const StrategyContainer& strategies_;
  CfrBackup backup_;
  const quandrel::Street* street_ = nullptr;
};

}  // namespace quandrel
