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
#include "engine/sizing/auto_rules.h"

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
  // It asks for its key when the first of the family was asked for.
  for (const HistoryRecord& record : family) {
    if (record.Stored && (!base.Stored || *record.Stored < *base.Stored)) base.Stored = record.Stored;
  }
  base.Key = first.Key->WithoutLocks();
  if (first.NormalizedKey) base.NormalizedKey = first.NormalizedKey->WithoutLocks();
  base.TreeSize = first.TreeSize;
  base.MemoryRequired = first.MemoryRequired;
  return base;
}

/// Whether two records of a family stand for one solution: they ask for one key, or were prepared into one.
bool IsRepeat(const HistoryRecord& first, const HistoryRecord& second) {
  return first.Key == second.Key || (first.NormalizedKey && first.NormalizedKey == second.NormalizedKey);
}

void RegisterFamily(const Records& family, SessionHistory& history) {
  const auto unlocked = std::ranges::find_if(family, [](const auto& record) { return record.Key->HasNoLocks(); });
  const SessionHistory::Entry base =
      history.RegisterLoadedRecord(unlocked == family.end() ? MakeUpBase(family) : *unlocked);
  std::vector<std::pair<const HistoryRecord*, SessionHistory::Entry>> listed;
  if (unlocked != family.end()) listed.emplace_back(&*unlocked, base);
  for (const HistoryRecord& record : family) {
    if (&record == std::to_address(unlocked)) continue;
    const auto same = std::ranges::find_if(listed, [&](const auto& item) { return IsRepeat(*item.first, record); });
    if (same != listed.end()) {
      // Hosts that asked for one key at once each handed out an id of their own, and each id goes on answering.
      history.AddAlias(record.Id, same->second);
      continue;
    }
    SessionHistory::Entry entry = history.RegisterLoadedRecord(record);
    if (!record.Key->HasNoLocks()) {
      entry->Update([&](HistoryDescriptor::State& state) {
        state.ChangeData([&](HistoryDescriptor::StaticData& data) { data.ParentId = base->Id(); });
      });
    }
    listed.emplace_back(&record, std::move(entry));
  }
}

/// Puts records into families of a day by the key asked for without its locks, and by the key that it was prepared
/// into, in which the flop has its normal order: a record brought back from a file has only the latter.
class Families {
 public:
  void Add(HistoryRecord record) {
    const CompoundTaskKey asked = record.Key->WithoutLocks();
    std::optional<CompoundTaskKey> prepared;
    if (record.NormalizedKey) prepared = record.NormalizedKey->WithoutLocks();
    const Day day = DayOf(record);
    auto& index = index_[day];
    auto found = index.find(asked);
    if (found == index.end() && prepared) found = index.find(*prepared);
    const size_t family = found != index.end() ? found->second : families_.size();
    if (family == families_.size()) families_.emplace_back();
    families_[family].push_back(std::move(record));
    index.try_emplace(asked, family);
    if (prepared) index.try_emplace(*prepared, family);
  }

  const std::vector<Records>& All() const { return families_; }

 private:
  using Day = std::chrono::sys_days;
  std::vector<Records> families_;
  std::map<Day, std::unordered_map<CompoundTaskKey, size_t, boost::hash<CompoundTaskKey>>> index_;
};

using Aliases = std::vector<std::pair<Guid, Guid>>;

/// A record brought back from a file stands for a solve whose own record had not landed, or had landed without the key
/// that the solve was prepared into. Once the solve's own is listed, both name one solution, and only the solve's own
/// is listed; of two brought back, the first. Gives the ids of those left out, and of the records that they name.
Aliases DropBroughtBackTwins(Records& records, const QuandrelSettings& settings) {
  std::unordered_map<CompoundTaskKey, Guid, boost::hash<CompoundTaskKey>> named;
  for (const HistoryRecord& record : records) {
    if (!record.IsBroughtBack() && record.NormalizedKey) named.try_emplace(*record.NormalizedKey, record.Id);
  }
  const auto name = [&](const HistoryRecord& brought_back) -> std::optional<Guid> {
    if (const auto found = named.find(*brought_back.NormalizedKey); found != named.end()) return found->second;
    for (HistoryRecord& record : records) {
      if (TryTakeNormalizedKey(record, *brought_back.NormalizedKey, brought_back.TreeSize, brought_back.MemoryRequired,
                               settings)) {
        return named.try_emplace(*record.NormalizedKey, record.Id).first->second;
      }
    }
    named.try_emplace(*brought_back.NormalizedKey, brought_back.Id);
    return std::nullopt;
  };
  Aliases aliases;
  std::vector<bool> is_twin;
  for (const HistoryRecord& record : records) {
    const std::optional<Guid> solve =
        record.IsBroughtBack() && record.NormalizedKey ? name(record) : std::optional<Guid>();
    if (solve) aliases.emplace_back(record.Id, *solve);
    is_twin.push_back(solve.has_value());
  }
  Records kept;
  for (size_t index = 0; index < records.size(); ++index) {
    if (!is_twin[index]) kept.push_back(std::move(records[index]));
  }
  records = std::move(kept);
  return aliases;
}

}  // namespace

bool TryTakeNormalizedKey(HistoryRecord& record, const CompoundTaskKey& normalized, std::optional<int> tree_size,
                          std::optional<uint64_t> memory_required, const QuandrelSettings& settings) {
  if (record.NormalizedKey || record.Type != HistoryRecordType::Normal || record.IsBroughtBack() || !record.Key ||
      !IsResolvedFrom(*record.Key, normalized, settings)) {
    return false;
  }
  record.NormalizedKey = normalized;
  record.TreeSize = tree_size;
  record.MemoryRequired = memory_required;
  return true;
}

std::optional<HistoryRecord> TryRecordOf(const HistoryItemDto& item, const QuandrelSettings& settings) {
  try {
    return HistoryRecord::FromHistoryItem(item, settings);
  } catch (...) {
    if (!IsFault(std::current_exception())) throw;
    return std::nullopt;
  }
}

void LoadHistory(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history) {
  Records records = UsableRecords(items, settings);
  const Aliases twins = DropBroughtBackTwins(records, settings);
  Families families;
  for (HistoryRecord& record : records) {
    if (record.ParentId) {
      history.RegisterLoadedRecord(std::move(record));
    } else {
      families.Add(std::move(record));
    }
  }
  for (const Records& family : families.All()) RegisterFamily(family, history);
  for (const auto& [twin, solve] : twins) {
    if (SessionHistory::Entry listed = history.Find(solve)) history.AddAlias(twin, listed);
  }
}

void LoadFolderItems(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history) {
  for (HistoryRecord& record : UsableRecords(items, settings)) history.RegisterLoadedRecord(std::move(record));
}

}  // namespace quandrel
