#include "engine/history/history_loading.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/task/compound_task_key_dto.h"
#include "domain/task/solver_task_container.h"
#include "domain/user/history_item.h"
#include "engine/history/session_history.h"

namespace quandrel {
namespace {

using Records = std::vector<HistoryRecord>;

/// Keys that are read one by one hold their contexts apart. The entries of a batch have equal ones, each with all of
/// the batch's flops, and share one again, as they did when they were made.
class SharedContexts {
 public:
  void Share(std::optional<CompoundTaskKey>& key) {
    if (!key || !key->Container) return;
    const std::shared_ptr<const SolverTaskContainer> shared = Find(key->Container);
    if (shared == key->Container) return;
    key->Container = shared;
    if (!key->Source || !key->Source->BatchMeta) return;
    auto source = std::make_shared<CompoundTaskKeyDto>(*key->Source);
    source->BatchMeta = key->Container->BatchMeta;
    key->Source = std::move(source);
  }

 private:
  /// The first met that is equal. A batch's is found by the batch's id and compared member by member, as its text
  /// holds all the flops of the batch.
  std::shared_ptr<const SolverTaskContainer> Find(const std::shared_ptr<const SolverTaskContainer>& container) {
    if (!container->BatchMeta) return containers_.try_emplace(container->CanonicalText(), container).first->second;
    std::vector<std::shared_ptr<const SolverTaskContainer>>& met = batches_[container->BatchMeta->Id];
    const auto equal = std::ranges::find_if(
        met, [&](const auto& earlier) { return static_cast<const SolverTaskContext&>(*earlier) == *container; });
    if (equal != met.end()) return *equal;
    met.push_back(container);
    return container;
  }

  // The key is the text of the container that the map holds.
  std::unordered_map<std::string_view, std::shared_ptr<const SolverTaskContainer>> containers_;
  std::unordered_map<Guid, std::vector<std::shared_ptr<const SolverTaskContainer>>, boost::hash<Guid>> batches_;
};

Records UsableRecords(std::span<const HistoryItemDto> items, const QuandrelSettings& settings) {
  Records records;
  SharedContexts contexts;
  for (const HistoryItemDto& item : items) {
    std::optional<HistoryRecord> record = TryRecordOf(item, settings);
    if (!record) continue;
    contexts.Share(record->Key);
    contexts.Share(record->NormalizedKey);
    if (record->HasTargetExploitability()) records.push_back(*std::move(record));
  }
  return records;
}

/// The lock-free record that a family of locked ones lacks.
HistoryRecord MakeUpBase(const Records& family) {
  const HistoryRecord& first = family.front();
  HistoryRecord base = HistoryRecord::Create(HistoryRecordType::Normal, "auto", first.Created);
  base.Created = std::ranges::min_element(family, {}, &HistoryRecord::Created)->Created;
  base.Calculated = std::ranges::min_element(family, {}, &HistoryRecord::Calculated)->Calculated;
  base.Accessed = std::ranges::max_element(family, {}, &HistoryRecord::Accessed)->Accessed;
  base.Frozen = std::ranges::max_element(family, {}, &HistoryRecord::Frozen)->Frozen;
  base.Key = first.Key->WithoutLocks();
  if (first.NormalizedKey) base.NormalizedKey = first.NormalizedKey->WithoutLocks();
  base.TreeSize = first.TreeSize;
  base.MemoryRequired = first.MemoryRequired;
  return base;
}

void RegisterFamily(const Records& family, SessionHistory& history) {
  const auto unlocked = std::ranges::find_if(family, [](const auto& record) { return record.Key->HasNoLocks(); });
  const Guid base = history.RegisterLoadedRecord(unlocked == family.end() ? MakeUpBase(family) : *unlocked)->Id();
  for (auto record = family.begin(); record != family.end(); ++record) {
    const bool is_repeat = std::ranges::find(family.begin(), record, record->Key, &HistoryRecord::Key) != record;
    if (is_repeat || record->Key->HasNoLocks()) continue;
    history.RegisterLoadedRecord(*record)->Update([&](HistoryDescriptor::State& state) {
      state.ChangeData([&](HistoryDescriptor::StaticData& data) { data.ParentId = base; });
    });
  }
}

/// A record brought back from a file stands for a solve whose own record had not landed. Once that has, both name one
/// solution, and only the solve's own is listed; of two brought back, the first.
void DropBroughtBackTwins(Records& records) {
  std::unordered_set<CompoundTaskKey, boost::hash<CompoundTaskKey>> named;
  for (const HistoryRecord& record : records) {
    if (!record.IsBroughtBack() && record.NormalizedKey) named.insert(*record.NormalizedKey);
  }
  std::erase_if(records, [&](const HistoryRecord& record) {
    return record.IsBroughtBack() && record.NormalizedKey && !named.insert(*record.NormalizedKey).second;
  });
}

}  // namespace

std::optional<HistoryRecord> TryRecordOf(const HistoryItemDto& item, const QuandrelSettings& settings) {
  try {
    return HistoryRecord::FromHistoryItem(item, settings);
  } catch (...) {
    if (!IsFault(std::current_exception())) throw;
    return std::nullopt;
  }
}

void LoadHistory(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history) {
  std::map<std::chrono::sys_days, std::unordered_map<CompoundTaskKey, Records, boost::hash<CompoundTaskKey>>> days;
  Records records = UsableRecords(items, settings);
  DropBroughtBackTwins(records);
  for (HistoryRecord& record : records) {
    if (record.ParentId) {
      history.RegisterLoadedRecord(std::move(record));
    } else {
      Records& family = days[DayOf(record)][record.Key->WithoutLocks()];
      family.push_back(std::move(record));
    }
  }
  for (const auto& [day, families] : days) {
    for (const auto& [key, family] : families) RegisterFamily(family, history);
  }
}

void LoadFolderItems(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history) {
  for (HistoryRecord& record : UsableRecords(items, settings)) history.RegisterLoadedRecord(std::move(record));
}

}  // namespace quandrel
