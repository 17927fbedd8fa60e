#pragma once

#include <memory>
#include <optional>
#include <string>

#include "solver/accessor/solver_accessor.h"
#include "solver/exploitability/exploitability.h"
#include "solver/river/runouts_slice.h"
#include "solver/solving_strategy.h"

namespace quandrel {

class StrategyLockContainer;

/// Solves one river at a time, for the ranges that given flop and turn strategies bring to it. It works on the calling
/// thread and takes no lock: any number of threads may read it while none changes it.
class CfrRiverSolver final : public ISolverAccessor {
 public:
  /// `upper_strategies` has those of the flop and the turn; only `SetRunouts` reads them. `locks` may be null.
  CfrRiverSolver(std::shared_ptr<const StrategyContainer> upper_strategies,
                 std::shared_ptr<const StrategyLockContainer> locks);
  CfrRiverSolver(const CfrRiverSolver&) = delete;

  /// Starts afresh on this river. Raises `PreconditionException` without a river card. For runouts that are no street
  /// of the solve, there is nothing to iterate, to finish or to read.
  CfrRiverSolver& SetRunouts(Runouts runouts);

  void Iterate(int count);

  /// Records the values of the current strategies, which makes them readable, and measures them.
  std::optional<Exploitability> Finish();

  /// The iterations since `SetRunouts`.
  int Time() const { return solving_strategy_.Time(); }

  const std::shared_ptr<const CfrStatic>& Static() const override { return strategies_.Static(); }
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override;
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override;

  std::string ToString() const;

 private:
  const std::shared_ptr<const StrategyContainer> upper_strategies_;
  const std::shared_ptr<const StrategyLockContainer> locks_;
  const CfrCalculator calculator_;
  SolvingStrategy solving_strategy_;
  StrategyContainer strategies_;
  RunoutsSlice slice_;
  Runouts runouts_;
  std::optional<RiverCumulativeSource> source_;  ///< None without a street.
};

}  // namespace quandrel
