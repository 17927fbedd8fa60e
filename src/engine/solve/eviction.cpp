/*
 * Takes live solutions out of service: `BusySolutions` lists candidates, `EvictAndWait` removes
 * those not yet solved, and `RemoveSolution` unlists one, releases its entries and disposes it.
 * Unlisting comes first, and its result decides whether the rest happens.
 */
#include "engine/solve/eviction.h"

#include <algorithm>

#include "engine/history/status_kinds.h"
#include "engine/solve/engine_state.h"

namespace quandrel {

bool RemoveSolution(EngineState& engine, const LiveSolutions::Solution& solution) {
  if (!solution) return false;
  const HistoryStatus status = solution->Status();
  std::optional<HistoryStatusWithMeta> failure;
  if (status == HistoryStatus::Failed) failure = {status, solution->GetErrorReport(engine.Settings())};
  // When two callers race, only the one that gets the key goes on to release and dispose.
  const LiveSolutions::Key key = engine.Solutions.Remove(solution, failure);
  if (!key) return false;
  ReleaseEntries(engine, *key, /*leave_queue=*/failure || IsSolved(status));
  solution->Dispose();
  return true;
}

void ReleaseEntries(EngineState& engine, const CompoundTaskKey& key, bool leave_queue) {
  for (const SessionHistory::Entry& entry : engine.History.Entries()) {
    entry->Update([&](HistoryDescriptor::State& state) {
      if (state.Record->NormalizedKey != key || state.IsStarting()) return;
      state.DropTasks();
      if (leave_queue) state.InQueue = false;
    });
  }
}

std::vector<LiveSolutions::Item> BusySolutions(const EngineState& engine) {
  std::vector<LiveSolutions::Item> busy = engine.Solutions.All();
  std::erase_if(busy, [](const LiveSolutions::Item& item) { return !IsBusy(item.Solution->Status()); });
  // Reversing first makes the later added win a tie, as the stable sort keeps it: A, B, C with
  // equal times come out C, B, A.
  std::ranges::reverse(busy);
  std::ranges::stable_sort(busy, std::greater(), [](const auto& item) { return item.Solution->Created(); });
  return busy;
}

void EvictAndWait(EngineState& engine, std::span<const LiveSolutions::Item> solutions, const std::stop_token& stop) {
  ThrowIfCancellationRequested(stop);
  for (const LiveSolutions::Item& item : solutions) {
    if (!IsSolved(item.Solution->Status())) RemoveSolution(engine, item.Solution);
  }
  // Waiting starts only after all removals, so the solvers wind down side by side.
  for (const LiveSolutions::Item& item : solutions) item.Solution->WaitForEnd(stop);
}

}  // namespace quandrel
