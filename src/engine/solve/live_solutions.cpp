/*
 * Keeps the session's solutions in a list and remembered failures in a map, both guarded by one
 * mutex. Solutions are disposed only after the lock is released, so their disposal can't hold up
 * or deadlock other callers of the list.
 */
#include "engine/solve/live_solutions.h"

#include <algorithm>
#include <utility>

#include "engine/history/status_kinds.h"

namespace quandrel {
namespace {

// The caller must hold the mutex for as long as it uses the iterator.
template <class Items>
auto FindByKey(Items& items, const CompoundTaskKey& key) {
  return std::ranges::find_if(items, [&](const LiveSolutions::Item& item) { return *item.Key == key; });
}

}  // namespace

// Failed or cancelled solutions are returned too while they are listed, so callers check the
// status.
LiveSolutions::Solution LiveSolutions::Find(const std::optional<CompoundTaskKey>& key) const {
  if (!key) return nullptr;
  const std::lock_guard lock(mutex_);
  const auto item = FindByKey(items_, *key);
  return item == items_.end() ? nullptr : item->Solution;
}

std::vector<LiveSolutions::Item> LiveSolutions::All() const {
  const std::lock_guard lock(mutex_);
  return items_;
}

LiveSolutions::Solution LiveSolutions::GetOrAdd(const CompoundTaskKey& key, const Solution& candidate) {
  std::unique_lock lock(mutex_);
  if (disposed_) {
    lock.unlock();
    candidate->Dispose();
    throw ObjectDisposedException("UserSolutionEngine");
  }
  Solution dead;
  // Lookup and insertion share one lock, so of two callers with the same new key the second gets
  // the first one's candidate, and its own is left for it to dispose.
  if (const auto item = FindByKey(items_, key); item != items_.end()) {
    if (!IsDead(item->Solution->Status())) return item->Solution;
    dead = item->Solution;
    items_.erase(item);
  }
  items_.push_back({std::make_shared<const CompoundTaskKey>(key), candidate});
  failures_.erase(key);
  lock.unlock();

  if (dead) dead->Dispose();
  return candidate;
}

LiveSolutions::Key LiveSolutions::Remove(const Solution& solution,
                                         const std::optional<HistoryStatusWithMeta>& failure) {
  const std::lock_guard lock(mutex_);
  // Matches the object, not the key, so a late removal can't take out a successor listed under the
  // same key.
  const auto item = std::ranges::find(items_, solution, &Item::Solution);
  if (item == items_.end()) return nullptr;
  Key key = item->Key;
  items_.erase(item);
  if (failure) failures_.insert_or_assign(*key, *failure);
  return key;
}

std::optional<HistoryStatusWithMeta> LiveSolutions::FindFailure(const CompoundTaskKey& key) const {
  const std::lock_guard lock(mutex_);
  const auto failure = failures_.find(key);
  return failure == failures_.end() ? std::nullopt : std::optional(failure->second);
}

void LiveSolutions::ForgetFailure(const CompoundTaskKey& key) {
  const std::lock_guard lock(mutex_);
  failures_.erase(key);
}

void LiveSolutions::Dispose() {
  std::unique_lock lock(mutex_);
  // Set under the lock that empties the list, so a later `GetOrAdd` can't add a solution that
  // nobody would dispose.
  disposed_ = true;
  const std::vector<Item> items = std::exchange(items_, {});
  lock.unlock();
  for (const Item& item : items) item.Solution->Dispose();
}

}  // namespace quandrel
