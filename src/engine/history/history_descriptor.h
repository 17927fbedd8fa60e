#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "domain/task/solver_mode.h"
#include "engine/history/history_record.h"
#include "utilities/concurrency/completion.h"
#include "utilities/concurrency/control_token.h"
#include "utilities/function_ref.h"

namespace quandrel {

class AutoBuilderActivity;
class HistoryDescriptor;
class ModifiedEntries;
class SolutionDescriptor;
struct CfrStaticBuilder;
struct CfrStaticBuilderChain;
struct TaskKey;

/// One attempt to prepare or solve an entry. A run that has been replaced or interrupted no longer shows in the entry.
struct HistoryRun {
  std::shared_ptr<HistoryDescriptor> Entry;
  int64_t Index = 0;           ///< A later run, of any entry of the session, has a larger one.
  ControlTokenSource Control;  ///< Shared by the entry's runs since its last interruption, so one cancels them all.

  std::stop_token StopToken() const { return Control.Token().StopToken(); }
};

/// One entry of a session's history: its record, what has been prepared for it, and its latest run. For any thread.
class HistoryDescriptor : public std::enable_shared_from_this<HistoryDescriptor> {
 public:
  using SolutionTask = Completion<std::weak_ptr<SolutionDescriptor>>;

  /// What a solve of the entry starts from. Each of the last three members is made from those before it.
  struct StaticData {
    std::optional<Guid> ParentId;  ///< The folder, or the same solve without locks.
    std::optional<Guid> SourceId;
    std::optional<bool>
        SuitSymmetry;  ///< What it is solved with when no solution of its line tells, if not the setting.
    std::weak_ptr<const AutoBuilderActivity> AutoBuilderActivityReference;
    int Generation = 0;                           ///< Grows whenever the key changes.
    std::optional<CompoundTaskKey> GeneratedKey;  ///< The key to solve.
    std::shared_ptr<const quandrel::CfrStaticBuilder> CfrStaticBuilder;
    std::shared_ptr<const CfrStaticBuilderChain> CfrStaticBuilders;

    /// Raises `PreconditionException` without a builder or a key.
    TaskKey GetTaskKey() const;

    std::string ToString() const;
  };

  /// The entry at one moment. It is cheap to copy: the record and the static data are shared, and never null.
  struct State {
    std::shared_ptr<const HistoryRecord> Record;
    std::shared_ptr<const StaticData> Data;
    std::shared_ptr<const CompoundTaskKey> Settings;  ///< Of a folder: they fill the gaps in its entries' keys.
    std::optional<Pair<double>> Evs;                  ///< The latest that the host was shown.
    bool InQueue = false;                             ///< It is to be solved whenever there is room.
    bool Modified = false;                            ///< It has been used since the history was loaded.

    int64_t Index = 0;
    ControlTokenSource Control;
    std::optional<SolverMode> RequestedMode;  ///< Asked for before the run had an activity.
    std::optional<Completion<>> PreparationTask;
    std::optional<SolutionTask> SolutionDescriptorTask;

    /// The solution that the run has got, while the engine still has it.
    std::shared_ptr<SolutionDescriptor> Solution() const;

    /// Whether the run's preparation has succeeded.
    bool IsPrepared() const {
      return PreparationTask && PreparationTask->IsCompleted() && !PreparationTask->Exception();
    }

    /// Whether the run is still on its way to a solution.
    bool IsStarting() const { return SolutionDescriptorTask && !SolutionDescriptorTask->IsCompleted(); }

    void DropTasks();
    void MarkAccessed(const std::string& source, DateTime now);

    /// Whether bet sizes must be chosen first, which takes too long for a caller to wait.
    bool IsLongInitialization() const;

    /// These replace the shared member by a changed copy.
    void ChangeRecord(FunctionRef<void(HistoryRecord&)> change);
    void ChangeData(FunctionRef<void(StaticData&)> change);
  };

  HistoryDescriptor(HistoryRecord record, int64_t index);

  const Guid& Id() const { return id_; }
  State Read() const;
  std::shared_ptr<const HistoryRecord> Record() const { return Read().Record; }
  std::shared_ptr<const StaticData> Data() const { return Read().Data; }

  /// `change` runs under the entry's lock.
  void Update(FunctionRef<void(State&)> change);

  /// The same, but only while `run` is the entry's latest and not interrupted.
  void Update(const HistoryRun& run, FunctionRef<void(State&)> change);

  /// Adds the entry to `modified` at `place` once it is modified: at once if it is already.
  void ReportModifiedTo(const std::shared_ptr<ModifiedEntries>& modified, size_t place);

  HistoryRun CurrentRun();

  /// Starts a run without a mode or tasks, and puts the entry into the queue.
  HistoryRun ForNewRun(int64_t index);

  /// The same for an entry that must be in the queue already.
  std::optional<HistoryRun> ForQueuedRun(int64_t index);

  /// These cancel the entry's runs and its solution without waiting. An interrupted entry keeps its place in the queue.
  void Interrupt();
  void Dispose();

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  HistoryRun BeginRun(int64_t index);
  void Stop(FunctionRef<void(State&)> change);

  /// Runs `change` under `lock`, and reports the entry once the change has modified it, off the lock.
  void Change(std::unique_lock<std::mutex>& lock, FunctionRef<void(State&)> change);

  const Guid id_;
  mutable std::mutex mutex_;
  State state_;
  std::weak_ptr<ModifiedEntries> modified_;  ///< Where the entry is reported.
  size_t place_ = 0;
};

}  // namespace quandrel
