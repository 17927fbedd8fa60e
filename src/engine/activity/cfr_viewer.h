#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cards/runouts.h"
#include "engine/activity/solver_statistics.h"
#include "static/cfr_static.h"

namespace quandrel {

class CfrBackup;
class CfrSolver;
class RiverRunoutsBackup;
class StrategyContainer;
class StrategyLockContainer;

/// A finished solution, for any number of threads. It keeps the flop and the turn, and solves a river again when it is
/// asked about one. It is an `ISolverAccessor`.
class CfrViewer {
 public:
  /// Whole, checked against the static data, and never changed again.
  struct Data {
    std::shared_ptr<const CfrStatic> Static;
    std::shared_ptr<const SolverClarification> Clarification;
    std::shared_ptr<const StrategyContainer> Strategies;    ///< Of the flop and the turn, with the locks applied.
    std::shared_ptr<const CfrBackup> Backup;                ///< Of the flop and the turn. It may lack the cumulatives.
    std::shared_ptr<const RiverRunoutsBackup> RiverBackup;  ///< May be null.
    std::shared_ptr<const StrategyLockContainer> Locks;     ///< May be null.
    std::shared_ptr<const quandrel::Exploitability> Exploitability;  ///< May be null.
    int64_t Revision = 0;
    int Time = 0;  ///< The iterations that the solve took.
  };

  /// Takes from a solver all that outlives it. The viewer keeps none of the solver's river data alive.
  static std::shared_ptr<const CfrViewer> Create(CfrSolver& solver,
                                                 std::shared_ptr<const SolverClarification> clarification);

  static std::shared_ptr<const CfrViewer> CreateFromData(Data data);

  const Data& GetData() const { return data_; }

  SolverStatistics GetStatistics() const;

 private:
  Data data_;
};

}  // namespace quandrel
