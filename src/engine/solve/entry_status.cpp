#include "engine/solve/entry_status.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>

#include "domain/history/task_status.h"
#include "engine/history/status_kinds.h"
#include "engine/solve/engine_state.h"
#include "engine/storage/solver_persistence_cache.h"

namespace quandrel {
namespace {

using State = HistoryDescriptor::State;
using Verdict = std::optional<HistoryStatusWithMeta>;

/// None for a task that succeeded or was never started.
template <class T>
Verdict VerdictOfTask(const EngineState& engine, const State& state, const std::optional<Completion<T>>& task,
                      HistoryStatus while_running) {
  const std::optional<HistoryStatus> status = StatusOfTask(task, while_running);
  if (!status) return std::nullopt;
  if (status == HistoryStatus::Failed) return {{*status, ErrorReport::Create(task->Exception(), engine.Settings())}};
  return {{status == HistoryStatus::Cancelled && state.InQueue ? HistoryStatus::Enqueued : *status}};
}

HistoryStatusWithMeta VerdictOfSolution(const EngineState& engine, const SolutionDescriptor& solution) {
  return {solution.Status(), solution.GetErrorReport(engine.Settings())};
}

/// None for an entry that nothing in memory speaks for.
Verdict VerdictOfWork(const EngineState& engine, const State& state) {
  if (Verdict verdict = VerdictOfTask(engine, state, state.PreparationTask, HistoryStatus::Preparation)) return verdict;
  if (state.SolutionDescriptorTask) {
    Verdict verdict = VerdictOfTask(engine, state, state.SolutionDescriptorTask, HistoryStatus::Creating);
    if (verdict) return verdict;
    const LiveSolutions::Solution own = state.Solution();
    return own ? Verdict(VerdictOfSolution(engine, *own)) : std::nullopt;
  }
  const std::optional<CompoundTaskKey>& key = state.Record->NormalizedKey;
  if (!key) return std::nullopt;
  const LiveSolutions::Solution shared = engine.Solutions.Find(key);
  if (!shared) return engine.Solutions.FindFailure(*key);
  const HistoryStatusWithMeta verdict = VerdictOfSolution(engine, *shared);
  return IsDead(verdict.Status) ? std::nullopt : Verdict(verdict);
}

/// The catalogue's word for a fault of ours, as for a solution that could not be saved, with the reason.
ErrorReport ReportUnkept(const std::exception_ptr& failure, const QuandrelSettings& settings) {
  ErrorReportDto report = errors::kContactSupport;
  report.Message = "The history record could not be kept";
  return {report, settings.AllowExceptionsReporting ? failure : nullptr};
}

/// Every failure is told with a code. One that brought none of its own is a fault of ours, which the catalogue names.
ErrorReport WithCode(std::optional<ErrorReport> report) {
  ErrorReport named = std::move(report).value_or(ErrorReport{});
  if (named.ErrorReportDto && named.ErrorReportDto->ErrorCode) return named;
  ErrorReportDto coded = errors::kContactSupport;
  if (named.ErrorReportDto && named.ErrorReportDto->Message) coded.Message = named.ErrorReportDto->Message;
  named.ErrorReportDto = std::move(coded);
  return named;
}

HistoryMeta WithoutParent(const EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry, State state) {
  HistoryMeta meta{.Descriptor = entry, .State = std::move(state)};
  Verdict verdict = VerdictOfWork(engine, meta.State);
  // A stored solution is read back whole before it has an activity, so until then all there is to show is the reading.
  if (verdict && verdict->Status == HistoryStatus::Creating && engine.Restores.Contains(meta.History().NormalizedKey)) {
    verdict->Status = HistoryStatus::Loading;
  }

  // Looked up after the status, so that whatever the status promises is found.
  const std::optional<CompoundTaskKey>& key = meta.History().NormalizedKey;
  meta.Solution = engine.Solutions.Find(key);
  if (key) meta.FileMeta = engine.Services.PersistenceCache->TryGetMeta(*key, engine.Context.Session);

  if (verdict) {
    meta.Status = verdict->Status;
    meta.ErrorReport = verdict->ErrorReport;
  } else if (meta.FileMeta) {
    meta.Status = HistoryStatus::File;
  } else if (meta.State.InQueue) {
    meta.Status = HistoryStatus::Enqueued;
  } else if (const std::optional<std::string>& refused = meta.History().ErrorCode) {
    // Refused in an earlier process, which kept the reason with the record.
    meta.Status = HistoryStatus::Failed;
    meta.ErrorReport = ErrorReport{ErrorReportDto{.ErrorCode = refused}};
  } else {
    meta.Status = HistoryStatus::Abandoned;
  }
  if (!meta.ErrorReport) {
    if (const std::exception_ptr unkept = engine.Publisher->Failure(meta.Id())) {
      meta.ErrorReport = ReportUnkept(unkept, engine.Settings());
      meta.IsRecordUnkept = true;
    }
  }
  if (meta.Status == HistoryStatus::Failed) meta.ErrorReport = WithCode(std::move(meta.ErrorReport));
  return meta;
}

HistoryMeta WithParents(const EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry,
                        std::vector<Guid>& visited) {
  HistoryMeta meta = WithoutParent(engine, entry, entry->Read());
  visited.push_back(entry->Id());
  const SessionHistory::Entry parent = engine.History.Find(meta.ParentId());
  if (parent && !std::ranges::count(visited, parent->Id()) && visited.size() <= SessionHistory::kMaxAncestors) {
    meta.Parent = std::make_shared<const HistoryMeta>(WithParents(engine, parent, visited));
  }
  return meta;
}

}  // namespace

HistoryStatus GetHistoryStatus(const EngineState& engine, const HistoryDescriptor& entry) {
  return WithoutParent(engine, nullptr, entry.Read()).Status;
}

HistoryMeta GetHistoryMeta(const EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry) {
  std::vector<Guid> visited;
  return WithParents(engine, entry, visited);
}

namespace {

/// Of those of `entries` that are wanted, the latest `Frozen` first; of two as late, the one listed later.
std::vector<HistoryMeta> MetasOf(const EngineState& engine, std::span<const SessionHistory::Entry> entries,
                                 FunctionRef<bool(const State&)> is_wanted) {
  std::vector<HistoryMeta> metas;
  for (const SessionHistory::Entry& entry : entries) {
    if (is_wanted(entry->Read())) metas.push_back(GetHistoryMeta(engine, entry));
  }
  std::ranges::reverse(metas);
  std::ranges::stable_sort(metas, std::greater(), [](const HistoryMeta& meta) { return meta.History().Frozen; });
  return metas;
}

}  // namespace

std::vector<HistoryMeta> GetHistoryMetas(const EngineState& engine, FunctionRef<bool(const State&)> is_wanted) {
  return MetasOf(engine, engine.History.Entries(), is_wanted);
}

std::vector<HistoryMeta> GetChildMetas(const EngineState& engine, const Guid& parent) {
  return GetHistoryMetas(engine, [&](const State& state) { return state.Data->ParentId == parent; });
}

std::vector<HistoryMeta> GetModifiedMetas(const EngineState& engine, FunctionRef<bool(const State&)> is_wanted) {
  return MetasOf(engine, engine.History.Modified(),
                 [&](const State& state) { return state.Modified && is_wanted(state); });
}

bool IsWorkedOn(const EngineState& engine, const State& entry) { return VerdictOfWork(engine, entry).has_value(); }

}  // namespace quandrel
