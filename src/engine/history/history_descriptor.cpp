/*
 * Keeps the state of one history entry behind a mutex and hands it out as copies. Readers copy the
 * state under the lock and then work without it, which is sound because its record and static data
 * are replaced, not edited in place. Writers pass a callback to an update; one that is tied to a
 * run is dropped once the entry has moved on. A change that first marks the entry modified is
 * reported after the lock is released.
 */
#include "engine/history/history_descriptor.h"

#include <utility>

#include "domain/history/task_status.h"
#include "engine/chain/cfr_static_builder_chain.h"
#include "engine/history/modified_entries.h"
#include "engine/history/solution_descriptor.h"
#include "engine/sizing/auto_rules.h"
#include "static/cfr_static.h"
#include "static/work/task_key.h"

namespace quandrel {
namespace {

// States copied earlier keep pointing at the old object, so their holders never see it change. The
// pointer is swapped last: if the change throws, the shared member stays as it was.
template <class T>
void ReplaceByChangedCopy(std::shared_ptr<const T>& shared, FunctionRef<void(T&)> change) {
  auto copy = std::make_shared<T>(*shared);
  change(*copy);
  shared = std::move(copy);
}

template <class T>
std::string TaskText(const std::optional<Completion<T>>& task) {
  return task ? ToStringSafe(StatusOfTask(*task, HistoryStatus::Running).value_or(HistoryStatus::Finished)) : "";
}

}  // namespace

TaskKey HistoryDescriptor::StaticData::GetTaskKey() const {
  return {QD_GUARD(NotNull, CfrStaticBuilder).Work(), QD_GUARD(NotNull, GeneratedKey)};
}

std::string HistoryDescriptor::StaticData::ToString() const {
  return RecordText("StaticData")
      .Add("ParentId", ParentId)
      .Add("SourceId", SourceId)
      .Add("CfrStaticBuilders", CfrStaticBuilders)
      .Add("CfrStaticBuilder", CfrStaticBuilder)
      .Add("GeneratedKey", GeneratedKey)
      .ToString();
}

// A task that still has a status to report gives null before its result is asked for. The pointer
// returned keeps the solution alive for the caller, though another thread may still dispose it.
std::shared_ptr<SolutionDescriptor> HistoryDescriptor::State::Solution() const {
  if (!SolutionDescriptorTask || StatusOfTask(SolutionDescriptorTask, HistoryStatus::Creating)) return nullptr;
  std::shared_ptr<SolutionDescriptor> solution = SolutionDescriptorTask->Get().lock();
  return solution && !solution->IsDisposed() ? solution : nullptr;
}

void HistoryDescriptor::State::DropTasks() {
  PreparationTask.reset();
  SolutionDescriptorTask.reset();
}

void HistoryDescriptor::State::MarkAccessed(const std::string& source, DateTime now) {
  Modified = true;
  ChangeRecord([&](HistoryRecord& record) {
    record.Accessed = now;
    record.AccessedSource = source;
  });
}

bool HistoryDescriptor::State::IsLongInitialization() const {
  // A folder's settings may bring in sizes to choose that the record's own key does not have.
  const std::optional<CompoundTaskKey>& key = Data->GeneratedKey ? Data->GeneratedKey : Record->Key;
  // Sizes to choose make for a long start only while the record has no normalized key, which holds
  // the sizes once chosen, and the entry has no source.
  return key && HasAutoSizing(key->Task) && !Record->NormalizedKey && !Data->SourceId;
}

void HistoryDescriptor::State::ChangeRecord(FunctionRef<void(HistoryRecord&)> change) {
  ReplaceByChangedCopy(Record, change);
}

void HistoryDescriptor::State::ChangeData(FunctionRef<void(StaticData&)> change) { ReplaceByChangedCopy(Data, change); }

HistoryDescriptor::HistoryDescriptor(HistoryRecord record, int64_t index) : id_(record.Id) {
  // The ids are read here because the record is moved from in the next statement.
  state_.Data =
      std::make_shared<const StaticData>(StaticData{.ParentId = record.ParentId, .SourceId = record.SourceId});
  state_.Record = std::make_shared<const HistoryRecord>(std::move(record));
  state_.Index = index;
}

HistoryDescriptor::State HistoryDescriptor::Read() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

// The mutex is not recursive, so the callback must work on the state it is given and not call back
// into the entry.
void HistoryDescriptor::Update(FunctionRef<void(State&)> change) {
  std::unique_lock lock(mutex_);
  Change(lock, change);
}

void HistoryDescriptor::Update(const HistoryRun& run, FunctionRef<void(State&)> change) {
  std::unique_lock lock(mutex_);
  // Both parts are needed. A new run changes the index but keeps the control, while a stop
  // replaces the control but keeps the index: after run 7 is interrupted the index is still 7, and
  // only the control tells that its late result must be dropped.
  if (state_.Index == run.Index && state_.Control == run.Control) Change(lock, change);
}

void HistoryDescriptor::ReportModifiedTo(const std::shared_ptr<ModifiedEntries>& modified, size_t place) {
  std::unique_lock lock(mutex_);
  modified_ = modified;
  place_ = place;
  // Read under the same lock that stores the target, so a change on another thread is either seen
  // here or reports itself later, and is not lost in between.
  const bool is_modified = state_.Modified;
  lock.unlock();
  if (is_modified) modified->Add(place, shared_from_this());
}

void HistoryDescriptor::Change(std::unique_lock<std::mutex>& lock, FunctionRef<void(State&)> change) {
  const bool was_modified = state_.Modified;
  change(state_);
  // Only the step from unmodified to modified is reported, so later changes to a modified entry
  // add nothing.
  if (was_modified || !state_.Modified) return;
  const std::shared_ptr<ModifiedEntries> modified = modified_.lock();
  const size_t place = place_;
  lock.unlock();
  if (modified) modified->Add(place, shared_from_this());
}

HistoryRun HistoryDescriptor::CurrentRun() {
  const std::lock_guard lock(mutex_);
  return {shared_from_this(), state_.Index, state_.Control};
}

HistoryRun HistoryDescriptor::ForNewRun(int64_t index) {
  const std::lock_guard lock(mutex_);
  return BeginRun(index);
}

std::optional<HistoryRun> HistoryDescriptor::ForQueuedRun(int64_t index) {
  const std::lock_guard lock(mutex_);
  if (!state_.InQueue || state_.IsStarting()) return std::nullopt;
  return BeginRun(index);
}

// The caller must hold the lock. The control is kept, and an earlier run is not cancelled here but
// merely loses its hold on the entry.
HistoryRun HistoryDescriptor::BeginRun(int64_t index) {
  state_.Index = index;
  state_.InQueue = true;
  state_.RequestedMode.reset();
  state_.DropTasks();
  return {shared_from_this(), index, state_.Control};
}

void HistoryDescriptor::Interrupt() {
  Stop([](State& state) { state.InQueue = true; });
}

void HistoryDescriptor::Dispose() {
  Stop([](State& state) { state.InQueue = false; });
}

void HistoryDescriptor::Stop(FunctionRef<void(State&)> change) {
  State before;
  // The old state is copied before the reset, since the control to cancel and the task that leads
  // to the solution are gone from the entry afterwards.
  Update([&](State& state) {
    before = state;
    state.Control = {};
    state.DropTasks();
    change(state);
  });
  // In this order: a run that gets its solution later than this looks sees the cancellation, and disposes it itself.
  before.Control.Cancel();
  if (const std::shared_ptr<SolutionDescriptor> solution = before.Solution()) solution->Dispose();
}

std::string HistoryDescriptor::ToString() const {
  const State state = Read();
  return RecordText("HistoryDescriptor")
      .Add("HistoryRecord", state.Record)
      .Add("Index", state.Index)
      .Add("RequestedMode", state.RequestedMode)
      .Add("PreparationTask", TaskText(state.PreparationTask))
      .Add("SolutionDescriptorTask", TaskText(state.SolutionDescriptorTask))
      .Add("ControlTokenSource", state.Control)
      .Add("Evs", state.Evs)
      .Add("InQueue", state.InQueue)
      .Add("Modified", state.Modified)
      .Add("Settings", state.Settings)
      .Add("IsLongInitialization", state.IsLongInitialization())
      .Add("SolutionDescriptor", state.Solution())
      .Add("StaticData", state.Data)
      .ToString();
}

std::string HistoryDescriptor::ToStringMultilined(std::string_view indent) const {
  const State state = Read();
  return MultilineHelper("HistoryDescriptor", indent)
      .Append(state.Record, "HistoryRecord")
      .Append(state.Data->ParentId, "ParentId")
      .Append(state.InQueue, "InQueue")
      .Append(state.Data->CfrStaticBuilder, "CfrStaticBuilder")
      .Append(state.Data->CfrStaticBuilders, "CfrStaticBuilders")
      .Append(state.Data->GeneratedKey, "GeneratedKey")
      .Append(state.Settings, "Settings")
      .Append(state.RequestedMode, "RequestedMode")
      .ToString();
}

}  // namespace quandrel
