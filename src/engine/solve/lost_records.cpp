#include "engine/solve/lost_records.h"

#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "domain/user/history_item.h"
#include "engine/history/history_loading.h"
#include "engine/sizing/auto_rules.h"
#include "engine/solve/engine_state.h"
#include "engine/storage/solver_persistence_cache.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

/// Of the keys that the history holds, as the listing of files knows them.
using Digests = std::unordered_set<Guid, boost::hash<Guid>>;

/// Of the texts of the listed items' normalised keys, which a file's header writes alike. Hashes are enough: they save
/// reading and holding tens of thousands of keys again, and a collision costs one record that is not brought back.
using Texts = std::unordered_set<size_t>;

/// Those of items that the engine leaves out too, as unreadable or invalid: they still have their files.
Texts TextsOf(std::span<const HistoryItemDto> items) {
  Texts texts;
  for (const HistoryItemDto& item : items) {
    if (item.NormalizedKey) texts.insert(std::hash<std::string_view>()(*item.NormalizedKey));
  }
  return texts;
}

/// None for a key that is not valid or has no target, which no record would hold.
std::optional<HistoryRecord> RecordOf(const CompoundTaskKey& key, const SolutionMeta& meta, const EngineState& engine) {
  try {
    key.Validate(engine.Settings());
  } catch (...) {
    if (!IsFault(std::current_exception())) throw;
    return std::nullopt;
  }
  HistoryRecord record = HistoryRecord::Create(HistoryRecordType::Normal, HistoryRecord::kSavedSolutionSource,
                                               meta.Created.value_or(engine.Now()));
  record.Id = Guid::TryParse(meta.Name).value_or(record.Id);
  record.Key = record.NormalizedKey = key;
  record.TreeSize = meta.TreeSize;
  record.MemoryRequired = meta.MemoryRequired;
  if (!record.HasTargetExploitability()) return std::nullopt;
  return record;
}

/// Gives the file's key to an entry that has sizes to choose, whose record never learnt the key that they gave: the
/// service refused it once they were chosen. False when there is none.
bool GiveToUnsized(EngineState& engine, std::span<const SessionHistory::Entry> unsized, const CompoundTaskKey& key,
                   const SolutionMeta& meta) {
  for (const SessionHistory::Entry& entry : unsized) {
    HistoryRecord sized = *entry->Record();
    if (!TryTakeNormalizedKey(sized, key, meta.TreeSize, meta.MemoryRequired, engine.Settings())) continue;
    entry->Update([&](HistoryDescriptor::State& state) {
      if (state.Record->NormalizedKey) return;  // Prepared meanwhile.
      state.ChangeRecord([&](HistoryRecord& record) {
        record.NormalizedKey = sized.NormalizedKey;
        record.TreeSize = sized.TreeSize;
        record.MemoryRequired = sized.MemoryRequired;
      });
    });
    engine.Publisher->Publish(entry);
    return true;
  }
  return false;
}

void Recover(EngineState& engine, const Texts& listed) {
  const SolverPersistenceCache& cache = *engine.Services.PersistenceCache;
  Digests known;
  std::vector<std::pair<CompoundTaskKey, DateTime>> asked;
  std::vector<SessionHistory::Entry> unsized;
  for (const SessionHistory::Entry& entry : engine.History.Entries()) {
    // The record is held while its key is read: a change of the entry puts another in its place.
    const std::shared_ptr<const HistoryRecord> record = entry->Record();
    if (!record->NormalizedKey) {
      if (record->Key && HasAutoSizing(record->Key->Task)) unsized.push_back(entry);
      continue;
    }
    if (const std::optional<Guid> digest = cache.DigestOf(*record->NormalizedKey, engine.Context.Session)) {
      known.insert(*digest);
    }
    // A record brought back from a file may have been brought back from another user's file by an earlier version: it
    // asks for nothing. The others asked when the internal API first stored them: their writer's own times may be set
    // back at will.
    if (!record->IsBroughtBack() && record->Stored) asked.emplace_back(*record->NormalizedKey, *record->Stored);
  }
  // Those of this process's own requests, not yet listed, are too late to claim any file of an earlier version.
  engine.Services.PersistenceCache->Claim(engine.Context.Session, asked);
  for (const ListedSolution& file : cache.ListFiles(engine.Context.Session)) {
    if (known.contains(file.Digest) || listed.contains(file.KeyTextHash)) continue;
    // Only the files without a record are read again, for their keys.
    const std::optional<CompoundTaskKey> key = cache.ReadKey(file);
    if (!key || GiveToUnsized(engine, unsized, *key, file.Meta)) continue;
    const std::optional<HistoryRecord> record = RecordOf(*key, file.Meta, engine);
    if (record) engine.Publisher->Publish(engine.History.RegisterLoadedRecord(*record));
  }
}

}  // namespace

Completion<> RecoverLostRecords(const std::shared_ptr<EngineState>& engine, std::span<const HistoryItemDto> listed) {
  return StartFlow([engine, texts = TextsOf(listed)] {
    engine->Services.PersistenceCache->Ready().Wait(engine->Disposal.get_token());
    Recover(*engine, texts);
  });
}

}  // namespace quandrel
