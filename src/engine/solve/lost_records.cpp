#include "engine/solve/lost_records.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "domain/json/dto.h"
#include "domain/task/compound_task_key_dto.h"
#include "domain/user/history_item.h"
#include "engine/solve/engine_state.h"
#include "engine/storage/solver_persistence_cache.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

using Keys = std::unordered_set<CompoundTaskKey, boost::hash<CompoundTaskKey>>;

constexpr char kSource[] = "SavedSolution";

/// Every normalised key that can be read, valid or not: an item that the engine leaves out still has its file.
Keys KeysOf(std::span<const HistoryItemDto> items) {
  Keys keys;
  for (const HistoryItemDto& item : items) {
    try {
      if (auto dto = FromJsonText<CompoundTaskKeyDto>(item.NormalizedKey.value_or(""))) {
        keys.insert(CompoundTaskKey::FromDto(*std::move(dto)));
      }
    } catch (...) {
      if (!IsFault(std::current_exception())) throw;
    }
  }
  return keys;
}

/// None for a key that is not valid or has no target, which no record would hold.
std::optional<HistoryRecord> RecordOf(const CompoundTaskKey& key, const SolutionMeta& meta, const EngineState& engine) {
  try {
    key.Validate(engine.Settings());
  } catch (...) {
    if (!IsFault(std::current_exception())) throw;
    return std::nullopt;
  }
  HistoryRecord record = HistoryRecord::Create(HistoryRecordType::Normal, kSource, meta.Created.value_or(engine.Now()));
  record.Id = Guid::TryParse(meta.Name).value_or(record.Id);
  record.Key = record.NormalizedKey = key;
  record.TreeSize = meta.TreeSize;
  record.MemoryRequired = meta.MemoryRequired;
  if (!record.HasTargetExploitability()) return std::nullopt;
  return record;
}

void Recover(EngineState& engine, Keys& known) {
  for (const SessionHistory::Entry& entry : engine.History.Entries()) {
    if (const auto& key = entry->Record()->NormalizedKey) known.insert(*key);
  }
  for (const auto& [key, meta] : engine.Services.PersistenceCache->ListMetas(engine.Context.Session)) {
    if (known.contains(key)) continue;
    const std::optional<HistoryRecord> record = RecordOf(key, meta, engine);
    if (record) engine.Publisher->Publish(engine.History.RegisterLoadedRecord(*record));
  }
}

}  // namespace

void RecoverLostRecords(const std::shared_ptr<EngineState>& engine, std::span<const HistoryItemDto> listed) {
  Keys known = KeysOf(listed);
  if (engine->Services.PersistenceCache->Ready().IsCompleted()) return Recover(*engine, known);
  StartFlow([engine, known = std::move(known)]() mutable {
    engine->Services.PersistenceCache->Ready().Wait(engine->Disposal.get_token());
    if (!engine->Disposal.stop_requested()) Recover(*engine, known);
  });
}

}  // namespace quandrel
