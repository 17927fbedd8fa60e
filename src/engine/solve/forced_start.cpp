#include "engine/solve/forced_start.h"

#include <algorithm>
#include <vector>

#include "engine/activity/cfr_solver_activity.h"
#include "engine/history/status_kinds.h"
#include "engine/solve/engine_state.h"
#include "engine/solve/eviction.h"
#include "engine/solve/loading_pause.h"
#include "engine/storage/solver_persistence_cache.h"

namespace quandrel {
namespace {

using Solution = LiveSolutions::Solution;

constexpr std::chrono::seconds kTurnTimeout{30};

/// Moves a running solver to the run's key, which may differ from its own in the locks and the target only. Returns the
/// key's solution, or null when nothing was moved.
Solution TryRetarget(EngineState& engine, const CompoundTaskKey& key, const Solution& solution,
                     const PreparedRun& run) {
  if (!solution || key.Task != run.Key().Task || key == run.Key() || !IsActiveStatus(solution->Status()))
    return nullptr;
  if (!solution->Activity()->Retarget(*run.State.Data->GeneratedKey, run.StopToken())) return nullptr;
  if (!engine.Solutions.Remove(solution)) return nullptr;
  ReleaseEntries(engine, key, /*leave_queue=*/false);
  Solution listed = engine.Solutions.GetOrAdd(run.Key(), solution);
  if (listed != solution) solution->Dispose();
  return listed;
}

/// Whether the finished solution was saved and has lost its file since, as another process sharing the folder, or a
/// delete here, may have removed it.
bool IsFileGone(const EngineState& engine, const CompoundTaskKey& key, const CfrSolverActivity& activity,
                const std::stop_token& stop) {
  const SolverPersistenceCache& cache = *engine.Services.PersistenceCache;
  const std::optional<Session>& session = engine.Context.Session;
  return activity.Status() == HistoryStatus::Finished && cache.Keeps(key, session) &&
         !cache.HasFile(key, session, stop);
}

std::shared_ptr<const CfrViewer> TryLoad(EngineState& engine, const PreparedRun& run) {
  const std::optional<SolutionMeta> stored = FindStored(engine, run);
  if (!stored) return nullptr;
  const LoadingPause pause(engine, run);
  const Restores::Mark restoring(engine.Restores, run.Key());
  return engine.Services.PersistenceCache->TryRestore(*stored, engine.Context, nullptr, run.Control.Token());
}

/// Leaves room for one more solver. If one of those in the way can be moved to the run's key, that is the result.
Solution MakeRoom(EngineState& engine, const PreparedRun& run) {
  std::vector<LiveSolutions::Item> over = BusySolutions(engine);
  const auto staying = std::clamp<std::ptrdiff_t>(engine.Settings().ActiveSolversLimit - 1, 0, std::ssize(over));
  over.erase(over.begin(), over.begin() + staying);
  for (const LiveSolutions::Item& item : over) {
    try {
      if (Solution moved = TryRetarget(engine, *item.Key, item.Solution, run)) return moved;
    } catch (...) {
      if (!IsFault(std::current_exception())) throw;
    }
  }
  EvictAndWait(engine, over, run.StopToken());
  return nullptr;
}

}  // namespace

void SaveAgainIfAskedFor(const EngineState& engine, const CompoundTaskKey& key, const std::stop_token& stop) {
  const Solution live = engine.Solutions.Find(key);
  const std::shared_ptr<CfrSolverActivity> activity = live ? live->Activity() : nullptr;
  if (activity) activity->SaveAgain(IsFileGone(engine, key, *activity, stop));
}

Solution Force(EngineState& engine, const PreparedRun& run, const QueueLock::Turn& turn,
               std::optional<SolverModes::Moment> resumption) {
  if (!turn.Come().WaitFor(kTurnTimeout, *engine.Services.Clock, run.StopToken())) {
    run.Entry->Dispose();
    throw TimeoutException(TimeoutMessage(kTurnTimeout));
  }
  ThrowIfCancellationRequested(run.StopToken());

  const auto resume_engine = [&] {
    if (resumption) engine.Modes.Resume(*resumption);
  };
  if (Solution live = engine.Solutions.Find(run.Key()); live && !IsDead(live->Status())) {
    resume_engine();
    if (const auto activity = live->Activity()) engine.Modes.Align(*run.Entry, *activity);
    SaveAgainIfAskedFor(engine, run.Key(), run.StopToken());
    return live;
  }
  if (const auto restored = TryLoad(engine, run)) return GetOrStartSolution(engine, run, restored);

  resume_engine();
  if (Solution moved = MakeRoom(engine, run)) return moved;
  return GetOrStartSolution(engine, run, nullptr);
}

}  // namespace quandrel
