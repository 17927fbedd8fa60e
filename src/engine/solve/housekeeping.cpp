#include "engine/solve/housekeeping.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/history/status_kinds.h"
#include "engine/solve/activity_start.h"
#include "engine/solve/engine_state.h"
#include "engine/solve/entry_status.h"
#include "engine/solve/eviction.h"
#include "engine/solve/least_recent.h"
#include "engine/solve/runs.h"
#include "utilities/concurrency/periodic_loop.h"

namespace quandrel {
namespace {

using State = HistoryDescriptor::State;
using Metas = std::vector<HistoryMeta>;

constexpr std::chrono::seconds kPeriod{1};
constexpr std::chrono::seconds kQuietTime{5};
constexpr std::chrono::minutes kStaleAge{2};
constexpr double kEvTolerance = 1e-5;

template <class Predicate>
Metas WithStatus(const Metas& entries, Predicate matches) {
  Metas kept;
  std::ranges::copy_if(entries, std::back_inserter(kept), matches, &HistoryMeta::Status);
  return kept;
}

/// What the pass before found, so that a pass reads the whole history only when it may find something there. An entry
/// that has not been modified since the history was loaded changes only once it is, or once a solution of its key
/// finishes.
struct LastPass {
  size_t Listed = 0;
  std::vector<Guid> Finished;  ///< The live solutions that had finished.
};

std::vector<Guid> FinishedSolutions(const EngineState& engine) {
  std::vector<Guid> finished;
  for (const LiveSolutions::Item& item : engine.Solutions.All()) {
    if (item.Solution->Status() == HistoryStatus::Finished) finished.push_back(item.Solution->Id());
  }
  return finished;
}

void MarkCalculated(EngineState& engine, DateTime now, LastPass& last) {
  LastPass current{engine.History.Count(), FinishedSolutions(engine)};
  const bool is_new = current.Listed != last.Listed || current.Finished != last.Finished;
  last = std::move(current);
  if (last.Finished.empty()) return;
  for (const SessionHistory::Entry& entry : is_new ? engine.History.Entries() : engine.History.Modified()) {
    const std::shared_ptr<const HistoryRecord> seen = entry->Record();
    if (seen->Calculated != seen->Created) continue;
    const LiveSolutions::Solution solution = engine.Solutions.Find(seen->NormalizedKey);
    if (!solution || solution->Status() != HistoryStatus::Finished) continue;
    if (seen->Calculated == now && seen->Accessed == now && seen->Frozen == now) continue;
    entry->Update([&](State& state) {
      state.ChangeRecord([&](HistoryRecord& record) { record.Calculated = record.Accessed = record.Frozen = now; });
    });
    engine.Publisher->Publish(entry);
  }
}

/// An entry that was queued again while it was being solved has lost its link, but still waits for that solve. Only an
/// entry that has been used since the history was loaded has a run, or a place in the queue.
bool IsWanted(const EngineState& engine, const LiveSolutions::Item& item) {
  const bool is_busy = IsBusy(item.Solution->Status());
  return std::ranges::any_of(engine.History.Modified(), [&](const SessionHistory::Entry& entry) {
    const State state = entry->Read();
    if (state.Solution() == item.Solution) return true;
    return (state.IsStarting() || (state.InQueue && is_busy)) && state.Record->NormalizedKey == *item.Key;
  });
}

// These steps return whether they have ended the pass.

bool RemoveStaleSolution(EngineState& engine, DateTime now) {
  for (const LiveSolutions::Item& item : engine.Solutions.All()) {
    if (item.Solution->Created().Utc() + kStaleAge > now.Utc()) continue;
    if (IsDead(item.Solution->Status()) || !IsWanted(engine, item)) return RemoveSolution(engine, item.Solution);
  }
  return false;
}

bool EnforceActiveSolversLimit(EngineState& engine, const Metas& modified) {
  const Metas active = WithStatus(modified, IsActiveStatus);
  if (std::ssize(GroupByKey(active)) <= engine.Settings().ActiveSolversLimit) return false;
  const HistoryMeta* oldest = SelectOldestEntry(active);
  if (oldest && !RemoveSolution(engine, oldest->Solution)) oldest->Descriptor->Dispose();
  return true;
}

bool EnforceAllSolversLimit(EngineState& engine) {
  const std::vector<LiveSolutions::Item> all = engine.Solutions.All();
  if (std::ssize(all) <= engine.Settings().AllSolversLimit) return false;
  const auto is_finished = [](const LiveSolutions::Solution& live) {
    return live->Status() == HistoryStatus::Finished;
  };
  const bool any_finished = std::ranges::any_of(all, is_finished, &LiveSolutions::Item::Solution);
  const Metas candidates = GetHistoryMetas(engine, [&](const State& state) {
    const LiveSolutions::Solution live = engine.Solutions.Find(state.Record->NormalizedKey);
    return live && (!any_finished || is_finished(live));
  });
  if (const HistoryMeta* oldest = SelectOldestEntry(candidates)) RemoveSolution(engine, oldest->Solution);
  return true;
}

/// Waits to be solved, or, solved before, to be opened from its file: such an entry reads `File` while it waits. An
/// edit whose source is still to come waits for that first.
bool IsWaiting(const EngineState& engine, const HistoryMeta& entry) {
  const bool is_queued =
      entry.Status == HistoryStatus::Enqueued || (entry.Status == HistoryStatus::File && entry.State.InQueue);
  return is_queued && !WaitsForSource(engine, entry.Descriptor);
}

/// `worked_on` are the modified entries that something works on; the others that wait are looked at only here.
bool StartNextInQueue(EngineState& engine, const Metas& worked_on) {
  if (std::ssize(GroupByKey(WithStatus(worked_on, IsBusy))) >= engine.Settings().ActiveSolversLimit) return false;
  Metas waiting;
  const auto is_waiting = [&](const HistoryMeta& entry) { return IsWaiting(engine, entry); };
  std::ranges::copy_if(worked_on, std::back_inserter(waiting), is_waiting);
  std::ranges::copy_if(
      GetModifiedMetas(engine, [&](const State& state) { return state.InQueue && !IsWorkedOn(engine, state); }),
      std::back_inserter(waiting), is_waiting);
  if (waiting.empty()) return false;
  StartQueued(engine, *std::ranges::min_element(waiting, IsAccessedBefore)->Descriptor);
  return true;
}

bool AreClose(const Pair<double>& a, const Pair<double>& b) {
  return std::abs(a.IP - b.IP) < kEvTolerance && std::abs(a.OOP - b.OOP) < kEvTolerance;
}

void RecordEvs(EngineState& engine, const Metas& modified) {
  for (const HistoryMeta& meta : modified) {
    const std::optional<Pair<double>>& evs = meta.State.Evs;
    if (meta.Status != HistoryStatus::Finished || !evs) continue;
    if (meta.History().Evs && AreClose(*evs, *meta.History().Evs)) continue;
    meta.Descriptor->Update(
        [&](State& state) { state.ChangeRecord([&](HistoryRecord& record) { record.Evs = evs; }); });
    engine.Publisher->Publish(meta.Descriptor);
  }
}

/// Gives whether it has removed a solution.
bool RunPass(EngineState& engine, LastPass& last) {
  const QueueLock::Turn turn(engine.QueueLock);
  turn.Come().Wait(engine.Disposal.get_token());
  const DateTime now = engine.Now();
  if (now.Utc() < engine.LastAccess.load() + kQuietTime) return false;

  MarkCalculated(engine, now, last);
  // Only an entry that something works on can be active, busy or finished, so a queue that waits costs nothing while
  // there is no room to start one of it.
  const Metas worked_on = GetModifiedMetas(engine, [&](const State& state) { return IsWorkedOn(engine, state); });
  if (RemoveStaleSolution(engine, now) || EnforceActiveSolversLimit(engine, worked_on) ||
      EnforceAllSolversLimit(engine)) {
    return true;
  }
  if (!StartNextInQueue(engine, worked_on)) RecordEvs(engine, worked_on);
  return false;
}

}  // namespace

void StartHouseKeeping(const std::shared_ptr<EngineState>& engine) {
  const auto look_after = [engine, last = std::make_shared<LastPass>()] {
    engine->Publisher->RetryDue();
    // A removed solution has gone with the pass unless a query still reads it. Its small blocks would stay in the
    // heap, and in the host's resident memory, until a solve ends.
    if (RunPass(*engine, *last)) malloc_trim(0);
  };
  StartPeriodicLoop(look_after, {.Period = kPeriod}, engine->Services.Clock, engine->Disposal.get_token());
}

}  // namespace quandrel
