#include "engine/history/session_history.h"

#include <algorithm>
#include <utility>

#include "utilities/preconditions.h"

namespace quandrel {

SessionHistory::Entry SessionHistory::Find(const std::optional<Guid>& id) const {
  const std::lock_guard lock(mutex_);
  const auto place = id ? by_id_.find(*id) : by_id_.end();
  return place == by_id_.end() ? nullptr : place->second;
}

SessionHistory::Entry SessionHistory::Get(const Guid& id) const {
  if (Entry entry = Find(id)) return entry;
  throw KeyNotFoundException(id.ToString());
}

std::vector<SessionHistory::Entry> SessionHistory::Entries() const {
  const std::lock_guard lock(mutex_);
  return entries_;
}

size_t SessionHistory::Count() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

std::vector<SessionHistory::Entry> SessionHistory::Edits() const {
  const std::lock_guard lock(mutex_);
  return edits_;
}

SessionHistory::Entry SessionHistory::CreateDescriptor(HistoryRecord record) {
  return std::make_shared<HistoryDescriptor>(std::move(record), NextIndex());
}

SessionHistory::Entry SessionHistory::GetOrCreateDescriptor(HistoryRecord record) {
  const Entry candidate = CreateDescriptor(std::move(record));
  const std::shared_ptr<const HistoryRecord> made = candidate->Record();
  const std::lock_guard lock(mutex_);
  return by_day_[DayOf(*made)].try_emplace(QD_GUARD(NotNull, made->Key), candidate).first->second;
}

SessionHistory::Entry SessionHistory::Add(const Entry& entry) {
  std::unique_lock lock(mutex_);
  if (disposed_) throw ObjectDisposedException("UserSolutionEngine");
  const auto [place, is_new] = by_id_.try_emplace(entry->Id(), entry);
  if (!is_new) return place->second;
  const size_t listed_at = entries_.size();
  entries_.push_back(entry);
  if (entry->Record()->SourceId) edits_.push_back(entry);
  lock.unlock();
  entry->ReportModifiedTo(modified_, listed_at);
  return entry;
}

SessionHistory::Entry SessionHistory::RegisterLoadedRecord(HistoryRecord record) {
  const Entry entry = Add(CreateDescriptor(std::move(record)));
  const std::shared_ptr<const HistoryRecord> listed = entry->Record();
  if (listed->Type == HistoryRecordType::Normal && listed->Key) {
    const std::lock_guard lock(mutex_);
    by_day_[DayOf(*listed)].insert_or_assign(*listed->Key, entry);
  }
  return entry;
}

SessionHistory::Entry SessionHistory::FindRepeated(const HistoryRecord& record) const {
  if (record.Type != HistoryRecordType::Normal || record.ParentId || !record.Key) return nullptr;
  const std::lock_guard lock(mutex_);
  const auto day = by_day_.find(DayOf(record));
  if (day == by_day_.end()) return nullptr;
  const auto same = day->second.find(*record.Key);
  if (same == day->second.end()) return nullptr;
  const auto listed = by_id_.find(same->second->Id());
  return listed != by_id_.end() && listed->second == same->second ? same->second : nullptr;
}

void SessionHistory::AddAlias(const Guid& id, const Entry& entry) {
  const std::lock_guard lock(mutex_);
  if (!disposed_) by_id_.try_emplace(id, entry);
}

std::vector<SessionHistory::Entry> SessionHistory::GetAncestry(const Entry& entry) const {
  std::vector<Entry> line;
  for (Entry current = entry; current; current = Find(current->Record()->SourceId)) {
    Preconditions::IsFalse(std::ranges::count(line, current->Id(), &HistoryDescriptor::Id), "ids.Contains(current.Id)");
    Preconditions::AtMost<size_t>(line.size(), kMaxAncestors, "ids.Count");
    line.push_back(current);
  }
  std::ranges::reverse(line);
  return line;
}

std::optional<CompoundTaskKey> SessionHistory::GetEffectiveKey(const HistoryDescriptor::State& entry) const {
  const HistoryRecord& record = *entry.Record;
  if (record.Type == HistoryRecordType::Normal) return record.Key;
  if (record.Type != HistoryRecordType::Parsed) return std::nullopt;

  // Folders do not outlast their engine. Without its folder, a hand stays as it was last solved.
  const Entry folder = Find(entry.Data->ParentId);
  if (!folder) return record.NormalizedKey ? record.NormalizedKey : record.Key;
  const std::shared_ptr<const CompoundTaskKey> settings = folder->Read().Settings;
  if (!settings || !record.Key) return std::nullopt;
  return CompoundTaskKey::Merge(*record.Key, *settings);
}

void SessionHistory::Dispose() {
  std::unique_lock lock(mutex_);
  disposed_ = true;
  const std::vector<Entry> entries = std::exchange(entries_, {});
  edits_.clear();
  by_id_.clear();
  by_day_.clear();
  lock.unlock();
  modified_->Clear();
  for (const Entry& entry : entries) entry->Dispose();
}

}  // namespace quandrel
