#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "engine/history/history_descriptor.h"
#include "engine/history/modified_entries.h"

namespace quandrel {

/// The calendar day on which a record was created, in UTC.
inline std::chrono::sys_days DayOf(const HistoryRecord& record) {
  return std::chrono::floor<std::chrono::days>(record.Created.Utc());
}

/// The entries of one session, for any thread.
class SessionHistory {
 public:
  using Entry = std::shared_ptr<HistoryDescriptor>;

  /// The most ancestors that an entry may have.
  static constexpr int kMaxAncestors = 100;

  /// Null for an absent or unknown id.
  Entry Find(const std::optional<Guid>& id) const;

  /// Raises `KeyNotFoundException` instead.
  Entry Get(const Guid& id) const;

  /// In the order in which they were listed.
  std::vector<Entry> Entries() const;

  size_t Count() const;

  /// Those of them that have been modified since the history was loaded (`State::Modified`), in the same order.
  std::vector<Entry> Modified() const { return modified_->All(); }

  /// Those of them whose record starts inside the solution of another, by its `SourceId`.
  std::vector<Entry> Edits() const;

  int64_t NextIndex() { return ++last_index_; }

  /// These make an entry but do not list it. The second gives the one with the record's key and day if there is one,
  /// listed or not.
  Entry CreateDescriptor(HistoryRecord record);
  Entry GetOrCreateDescriptor(HistoryRecord record);

  /// Lists the entry unless its id is taken, and returns the one that is listed.
  Entry Add(const Entry& entry);

  /// The same for a record from the internal API, which becomes the entry of its key and day.
  Entry RegisterLoadedRecord(HistoryRecord record);

  /// The listed entry of the key and day of a record that is in no folder, as the listing of the history makes one of a
  /// record that repeats it; null for none.
  Entry FindRepeated(const HistoryRecord& record) const;

  /// Makes `Find` give the listed `entry` for `id` too, unless `id` is taken: the id of a record that repeats the
  /// entry's solution, which was handed out before the two were found to be one.
  void AddAlias(const Guid& id, const Entry& entry);

  /// The entry and the listed ones that it derives from by `SourceId`, the oldest first. Raises `PreconditionException`
  /// for a cycle and for too long a line.
  std::vector<Entry> GetAncestry(const Entry& entry) const;

  /// The key to solve. None for a folder, and for a hand in a folder that has no settings yet.
  std::optional<CompoundTaskKey> GetEffectiveKey(const HistoryDescriptor::State& entry) const;

  /// Disposes and forgets all entries. `Add` raises `ObjectDisposedException` from then on.
  void Dispose();

 private:
  using EntriesByKey = std::unordered_map<CompoundTaskKey, Entry, boost::hash<CompoundTaskKey>>;

  std::atomic<int64_t> last_index_ = 0;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::vector<Entry> edits_;  ///< A record's `SourceId` never changes.
  const std::shared_ptr<ModifiedEntries> modified_ = std::make_shared<ModifiedEntries>();
  std::map<Guid, Entry> by_id_;
  std::map<std::chrono::sys_days, EntriesByKey> by_day_;  ///< Of `Normal` records only.
  bool disposed_ = false;
};

}  // namespace quandrel
