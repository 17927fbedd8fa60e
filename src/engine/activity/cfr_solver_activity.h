#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "domain/task/compound_task_key.h"
#include "engine/activity/accessor_provider.h"
#include "engine/activity/solution_store.h"
#include "utilities/concurrency/completion.h"

namespace quandrel {

/// The life of one solution: a solver that iterates on a flow of its own until it reaches its target, then a viewer.
/// A run that fails shows it in the status and the error report. The flow co-owns the activity, so a solve goes on
/// until it ends, is disposed, or its control is cancelled.
class CfrSolverActivity final : public ISolverAccessorProvider, public std::enable_shared_from_this<CfrSolverActivity> {
 public:
  struct Options {
    SolverMode Mode = SolverMode::Performance;
    ControlTokenSource Control;             ///< Pauses the solve between iterations, and cancels it.
    std::shared_ptr<ISolutionStore> Store;  ///< Without one, nothing is restored or saved.
    std::shared_ptr<const quandrel::Clock> Clock = quandrel::Clock::System();
  };

  /// Restores the solution if it is stored, which blocks; else starts to solve it.
  static std::shared_ptr<CfrSolverActivity> Create(std::shared_ptr<SolverClarification> clarification,
                                                   std::shared_ptr<const CfrStaticBuilder> builder, Options options);

  /// Finished from the start.
  static std::shared_ptr<CfrSolverActivity> Create(std::shared_ptr<const CfrViewer> viewer,
                                                   ControlTokenSource control = {});

  /// "SolverActivity-1", and so on through the process.
  const std::string& Name() const;
  std::shared_ptr<const SolverClarification> Clarification() const;

  /// The source that the solver obeys for life. Whoever takes the activity over must take this too.
  const ControlTokenSource& Control() const;

  /// Completes, never with a failure, when the run is over: the save has ended, and the solver is let go unless it
  /// failed.
  const Completion<>& Ended() const;

  std::optional<ErrorReport> GetErrorReport() const;

  SolverMode RequestedMode() const;

  /// False when nothing changes. `Stopped` does not replace `StoppedExact`.
  bool SetRequestedMode(SolverMode mode);

  /// The normalised key, under which the solution is stored.
  CompoundTaskKey GetCompoundTaskKey() const;

  /// Starts the solve afresh with the locks and the target of `key`, whose task must be this solve's. It waits for the
  /// running iteration, and is false if the solve is not ready or running by then. After five minutes it raises the
  /// error "Solver mutation timeout"; then, as after a stop, the solve is left as it was.
  bool Retarget(const CompoundTaskKey& key, const std::stop_token& stop = {});

  /// Waits until the solve has a viewer, which is before its save. Null if it ends without one, or was disposed.
  std::shared_ptr<const CfrViewer> WaitForViewer(const std::stop_token& stop = {}) const;

  std::shared_ptr<CfrSolverActivity> Activity() override { return shared_from_this(); }
  HistoryStatus Status() const override;
  int64_t Revision() const override;
  SolverStatistics GetStatistics() const override;
  std::shared_ptr<const CfrStaticBuilder> Builder() const override;
  std::shared_ptr<const CfrStatic> Static() const override;
  std::shared_ptr<const ISolverAccessor> GetAccessor(AccessorOptions options) const override;
  std::shared_ptr<const ISolverAccessor> GetAccessorForRunouts(Runouts runouts) const override;
  std::shared_ptr<const StrategyLockContainer> StrategyLock() const override;
  std::shared_ptr<const RiverRunoutsBackup> GetRiverRunoutsBackup() const override;
  void Dispose() override;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;
};

}  // namespace quandrel
