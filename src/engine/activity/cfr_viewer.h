#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cards/runouts.h"
#include "engine/activity/solver_statistics.h"
#include "solver/accessor/accessor_adapter.h"
#include "utilities/concurrency/entry_cache.h"

namespace quandrel {

class CfrRiverSolver;
class CfrSolver;
class RiverRunoutsBackup;
class StrategyLockContainer;

/// How a viewer solves a river that it is asked about: the values of the strategies that the river starts from, a
/// hundred iterations, then the values of where they lead.
template <class RiverSolver>
void SolveRiverAgain(const Runouts& runouts, RiverSolver& solver) {
  constexpr int kIterations = 100;
  solver.SetRunouts(runouts).Finish();
  solver.Iterate(kIterations);
  solver.Finish();
}

/// A finished solution, for any number of threads. It keeps the flop and the turn, and solves a river again when it is
/// asked about one.
class CfrViewer final : public ISolverAccessor {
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

  const std::shared_ptr<const CfrStatic>& Static() const override { return data_.Static; }
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override;
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override;

  SolverStatistics GetStatistics() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  explicit CfrViewer(Data data);

  /// What answers for the node. A river solver stays on its river for as long as the pointer is held.
  std::shared_ptr<const ISolverAccessor> SourceOf(const StructureMeta& node, Runouts runouts) const;

  const Data data_;
  const std::shared_ptr<const AccessorAdapter> flop_and_turn_;
  mutable EntryCache<Runouts, CfrRiverSolver> rivers_;
};

}  // namespace quandrel
