/*
 * Turns a key into a history entry and prepares that entry for solving. `TryCreateHistoryRecord`
 * gets or makes the entry, and `RequestHistoryWarmup` settles its key, links its lock-free
 * companion and either prepares it or answers `NeedsSizing`, the case for `PrepareWithSizing`. The
 * companion is itself made through `TryCreateHistoryRecord`, and that recursion stops at a key
 * without locks. The steps share the entry's state, which they change through `Update` and read as
 * snapshots, so a snapshot must be taken again after a change.
 */
#include "engine/solve/warmup.h"

#include <utility>

#include "engine/history/status_kinds.h"
#include "engine/solve/engine_state.h"
#include "engine/solve/entry_status.h"
#include "engine/solve/eviction.h"
#include "engine/solve/preparation.h"

namespace quandrel {
namespace {

using State = HistoryDescriptor::State;
using StaticData = HistoryDescriptor::StaticData;

/// What was prepared for an earlier key, under other folder settings, goes with that key.
void SetGeneratedKey(State& state, const std::optional<CompoundTaskKey>& key) {
  // An unchanged key leaves `Generation` and all that was prepared as they are, so repeated
  // requests cost no work.
  if (state.Data->GeneratedKey == key) return;
  if (state.Data->GeneratedKey) {
    state.Evs.reset();
    state.ChangeRecord([](HistoryRecord& record) {
      record.NormalizedKey.reset();
      record.Evs.reset();
    });
  }
  state.ChangeData([&](StaticData& data) {
    // Fields not named here fall back to their defaults, which is how the builders made for the
    // earlier key are dropped. A new field that must outlive a change of key has to be listed too.
    data = {.ParentId = data.ParentId,
            .SourceId = data.SourceId,
            .SuitSymmetry = data.SuitSymmetry,
            .Generation = data.Generation + 1,
            .GeneratedKey = key};
  });
}

/// Puts a top-level entry with locks under the same one without. Null for any other entry.
SessionHistory::Entry LinkCompanion(EngineState& engine, HistoryDescriptor& entry, const CompoundTaskKey& key) {
  const std::shared_ptr<const HistoryRecord> record = entry.Record();
  if (record->ParentId || key.HasNoLocks() || record->Type != HistoryRecordType::Normal) return nullptr;
  SessionHistory::Entry companion =
      TryCreateHistoryRecord(engine, key.WithoutLocks(), {.Source = record->CreatedSource, .Time = record->Created});
  // The parent goes into the entry's data and not into its record, so the test of
  // `record->ParentId` above still passes when the entry is warmed up again.
  entry.Update([&](State& state) { state.ChangeData([&](StaticData& data) { data.ParentId = companion->Id(); }); });
  return companion;
}

void Prepare(EngineState& engine, const HistoryRun& run, SlotUse slot_use) {
  // Builders that exist mean that the chain is not prepared again either.
  if (run.Entry->Data()->CfrStaticBuilders) return;
  PrepareStaticBuilder(engine, run, slot_use);
  PrepareChain(engine, run, GetLine(engine, run.Entry));
}

HistoryRecord NewRecord(const EngineState& engine, const CompoundTaskKey& key, const EntryOrigin& origin) {
  HistoryRecord record = HistoryRecord::Create(HistoryRecordType::Normal, origin.Source, origin.Time);
  record.Key = key.DeepClone();
  record.ParentId = origin.ParentId;
  record.LazyLoad = origin.ParentId.has_value();
  // The record names its source only if that is solved by now, whereas a new entry's data gets the
  // source in either case.
  if (origin.SourceId && IsSolved(GetHistoryStatus(engine, *engine.History.Get(*origin.SourceId)))) {
    record.SourceId = origin.SourceId;
  }
  return record;
}

}  // namespace

std::shared_ptr<HistoryDescriptor> TryCreateHistoryRecord(EngineState& engine, const CompoundTaskKey& key,
                                                          const EntryOrigin& origin) {
  const SessionHistory::Entry entry = engine.History.GetOrCreateDescriptor(NewRecord(engine, key, origin));
  // Must be asked before `Add` below, which lists the entry.
  const bool is_listed = engine.History.Find(entry->Id()) != nullptr;
  entry->Update([&](State& state) {
    state.ChangeRecord([&](HistoryRecord& record) { record.Frozen = origin.Time; });
    if (is_listed) return;
    state.Modified = true;
    state.ChangeData([&](StaticData& data) {
      data.SourceId = origin.SourceId;
      data.SuitSymmetry = origin.SuitSymmetry;
    });
  });
  const State state = entry->Read();
  // An entry with a long initialization is listed without being prepared here.
  if (!state.Record->NormalizedKey && !state.IsLongInitialization()) RequestHistoryWarmup(engine, entry->CurrentRun());
  return engine.History.Add(entry);
}

Warmth RequestHistoryWarmup(EngineState& engine, const HistoryRun& run) {
  const State before = run.Entry->Read();
  if (before.PreparationTask) return Warmth::Done;
  const std::optional<CompoundTaskKey> key = engine.History.GetEffectiveKey(before);
  if (!key) return Warmth::Done;
  run.Entry->Update([&](State& state) { SetGeneratedKey(state, key); });

  const SessionHistory::Entry companion = LinkCompanion(engine, *run.Entry, *key);
  // Sizes that the companion already has spare the entry its own choice of them, so even a long
  // initialization can go ahead on this thread.
  const bool has_sizes_to_copy = companion && companion->Record()->NormalizedKey;
  if (run.Entry->Read().IsLongInitialization() && !has_sizes_to_copy) return Warmth::NeedsSizing;

  Prepare(engine, run, SlotUse::Clear);
  // A task that is already complete makes the next request return at its first test.
  run.Entry->Update(run, [](State& state) { state.PreparationTask.emplace().TrySetResult(); });
  return Warmth::Done;
}

void PrepareWithSizing(EngineState& engine, const HistoryRun& run) {
  // The other solves must have given way before `Prepare` claims the slot.
  EvictAndWait(engine, BusySolutions(engine), run.StopToken());
  Prepare(engine, run, SlotUse::Claim);
}

std::vector<LineMember> GetLine(EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry) {
  const std::vector<SessionHistory::Entry> ancestry = engine.History.GetAncestry(entry);
  std::vector<LineMember> line;
  for (const SessionHistory::Entry& member : ancestry) {
    // The entry itself joins whatever its status, so `line.front()` below exists as long as the
    // ancestry contains the entry.
    if (member == entry || IsSolved(GetHistoryStatus(engine, *member))) {
      line.push_back({member->Read()});
    } else {
      // The entry was solved inside this solution, so nothing above it shows what the entry's line played.
      line.clear();
    }
  }
  const std::shared_ptr<const HistoryRecord> root = ancestry.front()->Record();
  const bool has_top = line.front().State.Record->Id == root->Id;
  // With ancestors A and B above entry C, an unsolved B leaves only C in the line. A is then put
  // back in front with `InLine` false, if it has its sizes and no locks.
  if (!has_top && root->NormalizedKey && (!root->Key || root->Key->HasNoLocks())) {
    line.insert(line.begin(), {.State = ancestry.front()->Read(), .InLine = false});
  }
  if (!root->Key || root->Key->HasNoLocks()) return line;
  // This may add an entry to the history and warm it up, so asking for a line is not a mere read.
  const State unlocked =
      TryCreateHistoryRecord(engine, root->Key->WithoutLocks(), {.Source = "chain", .Time = engine.Now()})->Read();
  if (unlocked.Record->NormalizedKey) line.insert(line.begin(), {.State = unlocked, .InLine = false});
  return line;
}

}  // namespace quandrel
