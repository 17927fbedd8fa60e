#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "domain/task/compound_task_key.h"
#include "engine/activity/accessor_provider.h"
#include "engine/activity/solution_store.h"
#include "solver/exploitability/exploitability_history.h"
#include "utilities/concurrency/completion.h"
#include "utilities/time/stopwatch.h"

namespace quandrel {

class CfrSolver;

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
    /// Runs on the save's flow before each save, once the solution is finished. It must not throw.
    std::function<void()> BeforeSave;
  };

  /// Restores the solution if it is stored, which blocks; else starts to solve it.
  static std::shared_ptr<CfrSolverActivity> Create(const std::shared_ptr<SolverClarification>& clarification,
                                                   std::shared_ptr<const CfrStaticBuilder> builder,
                                                   const Options& options);

  /// Finished from the start. With a store, the solution can be saved again.
  static std::shared_ptr<CfrSolverActivity> Create(std::shared_ptr<const CfrViewer> viewer,
                                                   ControlTokenSource control = {},
                                                   std::shared_ptr<ISolutionStore> store = nullptr);

  /// "SolverActivity-1", and so on through the process.
  const std::string& Name() const { return name_; }
  std::shared_ptr<const SolverClarification> Clarification() const { return clarification_; }

  /// The source that the solver obeys for life. Whoever takes the activity over must take this too.
  const ControlTokenSource& Control() const { return control_; }

  /// Completes, never with a failure, when the run is over: the save has ended, and the solver is let go unless it
  /// failed.
  const Completion<>& Ended() const { return ended_; }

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

  /// A finished solution whose save failed stays finished, in memory, with the failure as its error report; one whose
  /// file was deleted since, as `is_file_gone` tells, stays so too. This tries the save again on a flow of its own,
  /// which shows as `Saving`, and is false when there is nothing to save.
  bool SaveAgain(bool is_file_gone = false);

  /// The finished solution, which is there before its save begins. Null until then, and after `Dispose`.
  std::shared_ptr<const CfrViewer> Viewer() const { return Read().Viewer; }

  std::shared_ptr<CfrSolverActivity> Activity() override { return shared_from_this(); }
  HistoryStatus Status() const override;
  int64_t Revision() const override;
  SolverStatistics GetStatistics() const override;
  std::shared_ptr<const CfrStaticBuilder> Builder() const override { return builder_; }
  std::shared_ptr<const CfrStatic> Static() const override;
  std::shared_ptr<const ISolverAccessor> GetAccessor(AccessorOptions options) const override;
  std::shared_ptr<const ISolverAccessor> GetAccessorForRunouts(Runouts runouts) const override;
  std::shared_ptr<const StrategyLockContainer> StrategyLock() const override;
  std::shared_ptr<const RiverRunoutsBackup> GetRiverRunoutsBackup() const override;
  void Dispose() override;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  /// At most one of the solver and the viewer is set.
  struct State {
    HistoryStatus Status = HistoryStatus::Initializing;
    std::optional<quandrel::ErrorReport> ErrorReport;
    SolverMode RequestedMode = SolverMode::Stopped;
    std::optional<SolverMode> WorkMode;
    Stopwatch Running;
    Stopwatch Service;
    std::shared_ptr<CfrSolver> Solver;
    std::shared_ptr<const CfrViewer> Viewer;
    bool IsUnsaved = false;  ///< The viewer's save failed.
  };

  struct RetargetCommand {
    std::shared_ptr<const SolverClarification> Target;
    Completion<bool> Answer;
  };

  CfrSolverActivity(std::shared_ptr<SolverClarification> clarification, std::shared_ptr<const CfrStaticBuilder> builder,
                    Options options);

  State Read() const;
  void Activate(std::shared_ptr<const CfrViewer> viewer);
  bool Withdraw(const RetargetCommand& command);

  /// Under the mutex. Nothing follows `Cancelled`, and commands are refused once the solve is past taking them.
  void SetStatus(HistoryStatus status);

  /// Runs `change` on the state under the mutex, unless the activity was disposed: that raises a cancellation.
  template <class Change>
  void Update(Change change);

  // The flow, in solve_loop.cpp.
  void Run();
  std::shared_ptr<const CfrViewer> Solve();
  void Conclude(const std::shared_ptr<const CfrViewer>& viewer);
  /// The failure's report when the save fails, also for running out of memory; only a cancellation is raised.
  std::optional<quandrel::ErrorReport> Save(const CompoundTaskKey& key, const CfrViewer& viewer) const;
  /// Under the mutex.
  void EndSave(std::optional<quandrel::ErrorReport> unsaved);
  void Fail(const std::exception_ptr& failure);
  void RunStep(CfrSolver& solver);
  void Iterate(CfrSolver& solver, SolverMode mode);
  void WaitOutMode(CfrSolver& solver, SolverMode mode);
  void SetRunning(bool is_running);
  bool ProcessCommands(CfrSolver& solver);
  std::optional<RetargetCommand> TakeCommand();
  bool Execute(const RetargetCommand& command, CfrSolver& solver);
  bool IsTargetReached(const CfrSolver& solver) const;

  const std::string name_;
  const std::shared_ptr<SolverClarification> clarification_;
  const std::shared_ptr<const CfrStaticBuilder> builder_;
  const ControlTokenSource control_;
  const std::shared_ptr<ISolutionStore> store_;
  const std::function<void()> before_save_;
  const std::shared_ptr<const Clock> clock_;
  const Completion<> ended_;
  ExploitabilityHistory history_;

  mutable std::mutex mutex_;
  std::condition_variable_any woken_;  ///< By a new mode or a command.
  State state_;
  std::deque<RetargetCommand> commands_;
};

}  // namespace quandrel
