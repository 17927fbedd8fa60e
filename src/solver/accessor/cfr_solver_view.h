#pragma once

#include <memory>
#include <mutex>

#include "solver/cfr_solver.h"
#include "solver/river/runouts_slice.h"

namespace quandrel {

/// Reads a solver that may be running, from copies taken between two of its steps. The values of a river are calculated
/// from those copies when they are first asked for, so the solver never waits for that. Any thread may use it.
class CfrSolverView final : public ISolverAccessor {
 public:
  /// Takes the flop, the turns and the river of `runouts`, if that has one.
  CfrSolverView(const std::shared_ptr<CfrSolver>& solver, Runouts runouts);

  const std::shared_ptr<const CfrStatic>& Static() const override { return solver_->Static(); }
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override;
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override;

 private:
  /// The rivers at hand, with the flop and turn strategies of their own moment.
  struct Rivers {
    Rivers(CfrSolver::Moment moment, const CfrCalculator& calculator)
        : Moment(std::move(moment)), Slice(calculator, *Moment.Rivers) {}

    CfrSolver::Moment Moment;
    RunoutsSlice Slice;
  };

  // Both give what answers for the runouts, and need the mutex for as long as that is in use.
  const StrategyContainer& RiverStrategies(Runouts runouts) const;
  const CfrBackup& RiverValues(Runouts runouts) const;

  const std::shared_ptr<CfrSolver> solver_;
  mutable std::mutex rivers_mutex_;
  mutable std::unique_ptr<Rivers> rivers_;
  const AccessorAdapter upper_;
};

}  // namespace quandrel
