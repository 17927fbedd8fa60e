#include "engine/solve/runs.h"

#include <optional>
#include <utility>

#include "domain/errors/http_response_exception.h"
#include "engine/sizing/auto_rules.h"
#include "engine/solve/activity_start.h"
#include "engine/solve/engine_state.h"
#include "engine/solve/entry_status.h"
#include "engine/solve/eviction.h"
#include "engine/solve/forced_start.h"
#include "engine/solve/warmup.h"
#include "engine/storage/solver_persistence_cache.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

using State = HistoryDescriptor::State;

HistoryRun BeginRequest(EngineState& engine, HistoryDescriptor& entry, const std::string& source) {
  engine.NoteRequest();
  bool was_refused = false;
  entry.Update([&](State& state) {
    state.MarkAccessed(source, engine.Now());
    was_refused = state.Record->ErrorCode.has_value();
    if (was_refused) state.ChangeRecord([](HistoryRecord& record) { record.ErrorCode.reset(); });
  });
  if (was_refused) engine.Publisher->Publish(entry.shared_from_this());
  // A remembered failure would hide that the entry is waiting, and so keep it from ever being started.
  if (const auto record = entry.Record(); record->NormalizedKey) engine.Solutions.ForgetFailure(*record->NormalizedKey);
  return entry.ForNewRun(engine.History.NextIndex());
}

/// Shows the entry as being prepared until the result completes.
Completion<> ShowPreparation(const HistoryRun& run) {
  const Completion<> preparation;
  run.Entry->Update(run, [&](State& state) { state.PreparationTask = preparation; });
  return preparation;
}

/// Runs `get_solution(engine, run)` in a flow, and links the entry to its outcome.
template <class GetSolution>
void StartRun(EngineState& engine, const HistoryRun& run, GetSolution get_solution) {
  const HistoryDescriptor::SolutionTask task;
  run.Entry->Update(run, [&](State& state) { state.SolutionDescriptorTask = task; });
  auto body = [engine = engine.shared_from_this(), run, task, get_solution = std::move(get_solution)]() mutable {
    const std::stop_callback on_disposal(engine->Disposal.get_token(), [&] { run.Control.Cancel(); });
    LiveSolutions::Solution solution;
    task.CompleteAfter([&] { return std::weak_ptr(solution = get_solution(*engine, run)); });
    if (run.StopToken().stop_requested()) RemoveSolution(*engine, solution);
  };
  try {
    StartFlow(std::move(body));
  } catch (...) {
    run.Entry->Dispose();
    throw;
  }
}

/// A key that was stored, or that folder settings completed, may have automatic sizes that no sizing resolves. They
/// are the request's fault, refused before the entry waits for its sizing.
void ValidateSizesToChoose(const CompoundTaskKey& key) try {
  ValidateAutoRules(Preconditions::NotNull(key.Task, "key.Task").Rules);
} catch (const PreconditionException& refusal) {
  RefuseAsInvalidRequest(refusal);
}

/// `RequestHistoryWarmup` for a run that is to be solved.
Warmth WarmUp(EngineState& engine, const HistoryRun& run) {
  const Warmth warmth = RequestHistoryWarmup(engine, run);
  if (warmth == Warmth::NeedsSizing) {
    ValidateSizesToChoose(Preconditions::NotNull(run.Entry->Data()->GeneratedKey, "GeneratedKey"));
    // Its sizes are chosen only once it starts, which may be long after this; until then its record is all that a
    // later process could know of it.
    engine.Publisher->Publish(run.Entry);
  }
  return warmth;
}

Warmth WarmUpOrFail(EngineState& engine, const HistoryRun& run) {
  try {
    engine.Services.PersistenceCache->Ready().Wait(run.StopToken());
    return WarmUp(engine, run);
  } catch (...) {
    ShowPreparation(run).TrySetException(std::current_exception());
    throw;
  }
}

/// What the answer to a request shows of a solution that is asked for again is on disk, or on its way there.
void KeepAskedSolution(EngineState& engine, const HistoryRun& run) {
  // The record is held, as another thread may replace the entry's meanwhile.
  const std::shared_ptr<const HistoryRecord> record = run.Entry->Record();
  if (record->NormalizedKey) SaveAgainIfAskedFor(engine, *record->NormalizedKey, run.StopToken());
}

}  // namespace

HistoryMeta StartCalculation(EngineState& engine, HistoryDescriptor& entry, const std::string& source,
                             const CalculateOptions& options) {
  const HistoryRun run = BeginRequest(engine, entry, source);
  const auto resumption = options.ResumeEngine ? std::optional(engine.Modes.Now()) : std::nullopt;
  std::optional<Completion<>> sizing;
  std::unique_ptr<QueueLock::Turn> turn;
  if (WarmUpOrFail(engine, run) == Warmth::NeedsSizing) {
    sizing = ShowPreparation(run);
  } else if (WaitsForSource(engine, run.Entry)) {
    // Left in the queue, which starts it once its source is solved.
    if (resumption) engine.Modes.Resume(*resumption);
    return GetHistoryMeta(engine, run.Entry);
  } else {
    KeepAskedSolution(engine, run);
    // Taken here, not in the flow: of two requests in a row, the later must be the one left running.
    turn = std::make_unique<QueueLock::Turn>(engine.QueueLock);
  }
  HistoryMeta answer = GetHistoryMeta(engine, run.Entry);

  StartRun(engine, run, [=, turn = std::move(turn)](EngineState& engine, const HistoryRun& run) mutable {
    if (sizing) sizing->CompleteAfter([&] { PrepareWithSizing(engine, run); });
    // The turn lasts as long as the flow, so the entry is linked to its solution before the next start can move that.
    if (!turn) turn = std::make_unique<QueueLock::Turn>(engine.QueueLock);
    return Force(engine, PreparedRun(run), *turn, resumption);
  });
  return answer;
}

void PutIntoQueue(EngineState& engine, HistoryDescriptor& entry, const std::string& source) {
  const HistoryRun run = BeginRequest(engine, entry, source);
  if (WarmUp(engine, run) != Warmth::NeedsSizing) KeepAskedSolution(engine, run);
}

void StartQueued(EngineState& engine, HistoryDescriptor& entry) {
  const std::optional<HistoryRun> queued = entry.ForQueuedRun(engine.History.NextIndex());
  if (!queued) return;
  StartRun(engine, *queued, [](EngineState& engine, const HistoryRun& run) {
    if (WarmUp(engine, run) == Warmth::NeedsSizing) {
      ShowPreparation(run).CompleteAfter([&] { PrepareWithSizing(engine, run); });
    }
    return GetOrRestoreSolution(engine, PreparedRun(run));
  });
}

}  // namespace quandrel
