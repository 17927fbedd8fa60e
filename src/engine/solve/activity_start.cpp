#include "engine/solve/activity_start.h"

#include <algorithm>
#include <span>
#include <vector>

#include "domain/errors/http_response_exception.h"
#include "engine/activity/cfr_solver_activity.h"
#include "engine/activity/cfr_viewer.h"
#include "engine/chain/solver_accessor_provider.h"
#include "engine/history/status_kinds.h"
#include "engine/solve/engine_state.h"
#include "engine/solve/entry_status.h"
#include "engine/solve/line_symmetry.h"
#include "engine/solve/warmup.h"
#include "engine/storage/solver_persistence_cache.h"
#include "static/tree/cfr_calculator_estimator.h"
#include "static/work/task_key.h"

namespace quandrel {
namespace {

using Provider = SolutionDescriptor::Provider;
using Viewer = std::shared_ptr<const CfrViewer>;
using Restore = FunctionRef<Viewer(const ControlToken&)>;

std::vector<SolverAccessorProvider::Link> ToLinks(const EngineState& engine, const std::vector<LineMember>& line,
                                                  const PreparedRun& run) {
  std::vector<SolverAccessorProvider::Link> links;
  for (const LineMember& ancestor : std::span(line).first(line.size() - 1)) {
    const CompoundTaskKey& key = QD_GUARD(NotNull, ancestor.State.Record->NormalizedKey);
    const LiveSolutions::Solution live = engine.Solutions.Find(key);
    links.push_back({key, ancestor.InLine, live && IsSolved(live->Status()) ? live->Activity() : nullptr});
  }
  links.push_back({.Key = run.Key()});
  return links;
}

void MakeRoomForSolver(EngineState& engine, const PreparedRun& run, const ControlToken& control) {
  const CfrCalculatorEstimator estimator{GetStatistics(run.State.Data->CfrStaticBuilder->Tree())};
  // The retries wait for memory to come back, which takes real time whatever the engine's clock says.
  estimator.EnsureMemory(control, engine.Services.ReadMemory, *Clock::System());
  engine.Slot.Reset(run);
}

/// Where an edit finds the figures of the whole game.
enum class Figures {
  Kept,    ///< In its record, from an earlier solve; or it is no edit inside a finished solution.
  InLine,  ///< In the solutions above it, which are all solved.
  Coming,  ///< In the solutions above it, of which this process is still solving, reading back or queuing one.
  Lost,    ///< Nowhere.
};

/// An edit made inside a finished solution has the figures of the whole game only through every solution above it, or
/// from its record, which keeps those of an earlier solve. Solved while one of those solutions is missing, it would
/// read finished without them. An edit of a solve that never finished names no source, and has no such figures at all.
Figures FindFiguresOfEdit(const EngineState& engine, const SessionHistory::Entry& entry) {
  const std::shared_ptr<const HistoryRecord> record = entry->Record();
  const std::optional<CompoundTaskKey>& key = record->NormalizedKey;
  if (!key || !key->Task || !key->Task->Roots || !record->SourceId || record->Evs) return Figures::Kept;
  std::vector<SessionHistory::Entry> above = engine.History.GetAncestry(entry);
  above.pop_back();
  const auto is_solved = [&](const SessionHistory::Entry& ancestor) {
    return IsSolved(GetHistoryStatus(engine, *ancestor));
  };
  if (std::ranges::all_of(above, is_solved)) return Figures::InLine;
  // A solution above that may still be solved or read back may serve the line that the entry was made in.
  const auto may_serve = [&](const SessionHistory::Entry& ancestor) {
    return IsUnderWay(GetHistoryStatus(engine, *ancestor));
  };
  return std::ranges::any_of(above, may_serve) ? Figures::Coming : Figures::Lost;
}

[[noreturn]] void RefuseEdit(const std::string& reason) {
  ErrorReportDto report = errors::kInvalidRequest;
  report.Message = reason;
  throw HttpResponseException(report, reason);
}

constexpr const char* kLostSource =
    "The solution that this edit was made in is lost, so the figures of the whole game cannot be known";

/// Gives whether the line must still be seen to open, as the solutions in it may be damaged on disk. An edit whose
/// source is still coming waits in the queue for it (`WaitsForSource`); one that gets here all the same is refused.
bool RequireFiguresOfEdit(const EngineState& engine, const PreparedRun& run) {
  switch (FindFiguresOfEdit(engine, run.Entry)) {
    case Figures::Kept:
      return false;
    case Figures::InLine:
      return true;
    case Figures::Coming:
      RefuseEdit("The solution that this edit was made in is not solved yet; calculate the edit once it is Finished");
    case Figures::Lost:
      break;
  }
  RefuseEdit(kLostSource);
}

Provider MakeProvider(EngineState& engine, const PreparedRun& run, const Viewer& restored,
                      const CfrSolverActivity::Options& options) {
  const std::vector<LineMember> line = GetLine(engine, run.Entry);
  const CompoundTaskKey& key = run.Key();
  const bool is_subtree = key.Task && key.Task->Roots;
  const bool needs_line = is_subtree && !restored && RequireFiguresOfEdit(engine, run);
  if (!restored) MakeRoomForSolver(engine, run, options.Control.Token());
  // A subtree reads through its line even when all of that is lost, so that it answers for nothing outside.
  if (line.size() > 1 || is_subtree) {
    const SolverWork& own = restored ? *restored->Static()->Work() : *run.State.Data->CfrStaticBuilder->Work();
    const SolveContext context = ContextOfLine(engine, own);
    const auto chain = SolverAccessorProvider::Create(ToLinks(engine, line, run), context, restored, options);
    try {
      if (needs_line && !chain->OpensWholeLine()) RefuseEdit(kLostSource);
    } catch (...) {
      chain->Dispose();  // Else its solve would go on, unseen.
      throw;
    }
    return chain;
  }
  if (restored) return CfrSolverActivity::Create(restored, options.Control, options.Store);
  const HistoryDescriptor::StaticData& data = *run.State.Data;
  return CfrSolverActivity::Create(data.GetTaskKey().Clarification(), data.CfrStaticBuilder, options);
}

/// So that a later process can tell why, from the record alone: the refusal of a solve, such as for want of memory,
/// carries the catalogue's code. Called while the refusal is being handled, which it never replaces.
void KeepRefusal(EngineState& engine, const PreparedRun& run) noexcept try {
  const std::optional<ErrorReportDto> report =
      ErrorReport::Create(std::current_exception(), engine.Settings()).ErrorReportDto;
  if (!report || !report->ErrorCode || run.State.Record->ErrorCode == report->ErrorCode) return;
  run.Entry->Update(run, [&](HistoryDescriptor::State& state) {
    state.ChangeRecord([&](HistoryRecord& record) { record.ErrorCode = report->ErrorCode; });
  });
  engine.Publisher->Publish(run.Entry);
} catch (...) {
  // Only this process then tells the reason.
}

/// A subtree has the figures of the whole game only while the solutions of its line are in memory, and a later process
/// may have lost one of them for good. So the records of its key take the figures before its file is saved, and the
/// record that names the file holds them even if this process ends at once.
void KeepEvsOfSubtree(EngineState& engine, const CompoundTaskKey& key, const SolutionDescriptor& solution) noexcept
    try {
  solution.WaitForActivation(engine.Disposal.get_token());
  const SolutionDescriptor::Provider provider = solution.ActivityProvider();
  const std::optional<Pair<double>> evs = provider ? provider->GetStatistics().Evs : std::nullopt;
  if (!evs) return;
  std::vector<SessionHistory::Entry> changed;
  for (const SessionHistory::Entry& entry : engine.History.Entries()) {
    const std::shared_ptr<const HistoryRecord> record = entry->Record();
    if (record->NormalizedKey != key || record->Evs == evs) continue;
    entry->Update(
        [&](HistoryDescriptor::State& state) { state.ChangeRecord([&](HistoryRecord& kept) { kept.Evs = evs; }); });
    changed.push_back(entry);
  }
  for (const SessionHistory::Entry& entry : changed) {
    engine.Publisher->PublishAndWait(entry, engine.Disposal.get_token());
  }
} catch (...) {
  // The housekeeping hands the figures over later.
}

void Activate(EngineState& engine, const PreparedRun& run, const LiveSolutions::Solution& solution, Restore restore) {
  const std::stop_callback on_interrupt(run.StopToken(), [&] { solution->Dispose(); });
  CfrSolverActivity::Options options{.Mode = engine.Modes.StartingMode(*run.Entry),
                                     .Control = solution->Control(),
                                     .Store = engine.Services.PersistenceCache,
                                     .Clock = engine.Services.Clock};
  if (const CompoundTaskKey& key = run.Key(); key.Task && key.Task->Roots) {
    options.BeforeSave = [weak_engine = engine.weak_from_this(), key, weak_solution = std::weak_ptr(solution)] {
      const std::shared_ptr<EngineState> engine = weak_engine.lock();
      const LiveSolutions::Solution solution = weak_solution.lock();
      if (engine && solution) KeepEvsOfSubtree(*engine, key, *solution);
    };
  }
  solution->Activate([&] {
    try {
      return MakeProvider(engine, run, restore(options.Control.Token()), options);
    } catch (Failure& failure) {
      if (IsFault(std::current_exception())) failure.WithData(run.State.Record->ToString(), "historyRecord");
      KeepRefusal(engine, run);
      throw;
    }
  });
  engine.Modes.CatchUp(*run.Entry, *solution->Activity(), options.Mode);
}

LiveSolutions::Solution GetOrAddSolution(EngineState& engine, const PreparedRun& run, Restore restore) {
  ThrowIfCancellationRequested(run.StopToken());
  const auto candidate = std::make_shared<SolutionDescriptor>(engine.Session(), engine.Now(), ControlTokenSource());
  LiveSolutions::Solution solution = engine.Solutions.GetOrAdd(run.Key(), candidate);
  if (solution == candidate) Activate(engine, run, solution, restore);
  solution->WaitForActivation(run.StopToken());
  return solution;
}

}  // namespace

bool WaitsForSource(const EngineState& engine, const SessionHistory::Entry& entry) {
  const LiveSolutions::Solution live = engine.Solutions.Find(entry->Record()->NormalizedKey);
  return (!live || IsDead(live->Status())) && FindFiguresOfEdit(engine, entry) == Figures::Coming;
}

PreparedRun::PreparedRun(const HistoryRun& run) : HistoryRun(run), State(run.Entry->Read()) {
  Preconditions::NotNull(State.Data->GeneratedKey, "historyDescriptor.GeneratedKey");
  Preconditions::NotNull(State.Data->CfrStaticBuilder, "historyDescriptor.CfrStaticBuilder");
}

std::optional<SolutionMeta> FindStored(const EngineState& engine, const PreparedRun& run) {
  return engine.Services.PersistenceCache->WaitForMeta(run.Key(), engine.Context.Session, run.StopToken());
}

LiveSolutions::Solution GetOrStartSolution(EngineState& engine, const PreparedRun& run, const Viewer& restored) {
  return GetOrAddSolution(engine, run, [&](const ControlToken&) { return restored; });
}

LiveSolutions::Solution GetOrRestoreSolution(EngineState& engine, const PreparedRun& run) {
  return GetOrAddSolution(engine, run, [&](const ControlToken& control) {
    const std::optional<SolutionMeta> stored = FindStored(engine, run);
    if (!stored) return Viewer();
    const Restores::Mark restoring(engine.Restores, run.Key());
    return engine.Services.PersistenceCache->TryRestore(*stored, engine.Context, nullptr, control);
  });
}

}  // namespace quandrel
