#pragma once

#include "solver/backup/cfr_backup.h"
#include "solver/river/river_cumulative_source.h"

namespace quandrel {

/// Both players' reach and values at every node of one river at a time. Its rows serve one river after another. It
/// takes no lock.
class RunoutsSlice {
 public:
  /// Both must outlive the slice.
  RunoutsSlice(const CfrCalculator& calculator, const StrategyContainer& strategies)
      : calculator_(calculator), strategies_(strategies), backup_(strategies.Static()) {}

  /// Replaces the values by those of the source's river, in one pass like `pass` for each player. A failure leaves
  /// none.
  Pair<RootCalculatorTarget> Calculate(const RiverCumulativeSource& source, Pass pass = {});

  void Clear() { backup_.Clear(); }

  /// It has the river that was calculated last, and no other street.
  const CfrBackup& Values() const { return backup_; }

 private:
  const CfrCalculator& calculator_;
  const StrategyContainer& strategies_;
  CfrBackup backup_;
};

}  // namespace quandrel
