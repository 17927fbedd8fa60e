#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/cfr_calculator.h"
#include "domain/task/lock_entry.h"
#include "solver/accessor/accessor_adapter.h"
#include "solver/exploitability/exploitability.h"
#include "solver/solving_strategy.h"
#include "utilities/concurrency/fair_mutex.h"

namespace quandrel {

class RiverRunoutsBackup;
class StrategyLockContainer;

/// Solves a spot with CFR+, one step at a time; when to stop is for its caller to say.
///
/// One flow changes it, and any number of threads read it meanwhile. Steps and readers take turns at one fair gate, so
/// neither may run on a scheduler, and reading never changes the course of the solve. A step honours the token's
/// cancellation but not its pause, which the flow waits out between steps.
class CfrSolver : public std::enable_shared_from_this<CfrSolver> {
 public:
  /// Where the solve stood after its last step.
  struct Progress {
    int Revision = 0;     ///< The completed iterations of both kinds.
    int64_t Version = 1;  ///< Rises whenever the published values change, which a light iteration leaves alone.
    std::shared_ptr<const quandrel::Exploitability> Exploitability;  ///< The last one measured, or null.
    std::shared_ptr<const StrategyLockContainer> Locks;              ///< Null without locks.

    /// Null unless `Finish` has made it and nothing has changed since.
    std::shared_ptr<const quandrel::RiverRunoutsBackup> RiverRunoutsBackup;
  };

  struct FinishOptions {
    bool WithRiverBackup = false;
  };

  /// Checks that the solve fits the memory, then builds its static data and its strategies. Raises
  /// `PreconditionException` for roots that the tree lacks, or that lie above the street of their cards.
  static std::shared_ptr<CfrSolver> Create(const std::shared_ptr<const CfrStatic::Builder>& builder,
                                           const ControlToken& token = {}, Schedule schedule = Schedule::BigTasks);

  /// For `Create` only.
  CfrSolver(std::shared_ptr<const CfrStatic> cfr_static, ControlToken token, Schedule schedule);

  // Steps.

  /// A measured iteration: it also finds the best responses and publishes the flop and turn values. Either kind of
  /// iteration raises `PreconditionException`, and changes nothing, when the task's `FailAt` is reached.
  std::shared_ptr<const Exploitability> Iterate();

  /// A light iteration: it only updates the regrets, and allocates nothing.
  void IterateSlices();

  /// Measures the current strategies.
  std::shared_ptr<const Exploitability> Evaluate();

  /// Measures the current strategies and publishes their values. It repeats no work that is still good.
  std::shared_ptr<const Exploitability> Finish(FinishOptions options);
  std::shared_ptr<const Exploitability> Finish() { return Finish({}); }

  /// Replaces the locks. Entries that are refused change nothing.
  void ApplyLocks(const std::vector<LockEntry>& entries);

  /// Back to the start, under the same locks.
  void Reset();

  /// Makes what `Finish` has published count as stale.
  void IncrementVersion();

  // Readers that wait for the step in progress. If no values are published yet, they run the passes that find them.

  /// The published values and a copy of the current strategies, for the flop and the turn. They never change, and do
  /// not keep the solver alive: after `Finish` they are the solution to keep and to save.
  AccessorAdapter Snapshot();

  /// An accessor over one moment of the solve, which shows that snapshot and the river of `runouts` without waiting
  /// again. So take one for a whole query, and keep it no longer. Asked for another river, it waits once more and
  /// takes all the rivers of that turn. It co-owns the solver.
  std::shared_ptr<const ISolverAccessor> GetAccessor(Runouts runouts = {});

  // Readers that never wait for a step.

  Progress GetProgress() const;
  int Revision() const { return GetProgress().Revision; }
  int64_t Version() const { return GetProgress().Version; }

  /// The bytes of the regrets and of the working rows.
  int64_t SizeOf() const { return strategies_size_ + calculator_.SizeOf(); }

  const std::shared_ptr<const CfrStatic>& Static() const { return static_; }
  const ControlToken& Token() const { return token_; }

  /// The kind of weights that its iterations get, fixed at its creation.
  std::string DescribeSchedule() const { return solving_strategy_.ToString(); }

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  friend class CfrSolverView;

  /// A snapshot and, from the same moment, a copy of some rivers' strategies.
  struct Moment {
    AccessorAdapter Upper;
    std::unique_ptr<StrategyContainer> Rivers;
  };

  Moment Capture(std::span<const Street* const> rivers);

  // All of these run under the gate.
  RegretUpdate BeginIteration();
  void MarkChanged();
  Pair<RootCalculatorTarget> RunPasses(Pass pass) const;
  Pair<RootCalculatorTarget> RunRecordedPasses(Pass pass);
  std::shared_ptr<const Exploitability> Measure(const Pair<RootCalculatorTarget>& targets, float time) const;
  AccessorAdapter TakeSnapshot();
  void UpdateProgress(FunctionRef<void(Progress&)> update);

  const std::shared_ptr<const CfrStatic> static_;
  const ControlToken token_;
  const TreeFilter tree_filter_;
  const CfrCalculator calculator_;
  const CfrCalculator view_calculator_;  ///< Unfiltered, and with working rows of its own.
  int64_t strategies_size_ = 0;

  FairMutex gate_;  ///< Guards the members of this group.
  SolvingStrategy solving_strategy_;
  StrategyContainer strategies_;
  std::shared_ptr<CfrBackup> backup_;                    ///< The published values; null while there are none.
  bool is_backup_shared_ = false;                        ///< A snapshot has it, so it must not be written again.
  bool is_finished_ = false;                             ///< The backup and the exploitability are exact and current.
  std::shared_ptr<const StrategyContainer> upper_copy_;  ///< For all snapshots until the strategies change.

  mutable std::mutex progress_mutex_;
  Progress progress_;  ///< Written under both locks, so either will do for reading.
};

}  // namespace quandrel
