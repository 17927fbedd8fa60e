#pragma once

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "utilities/concurrency/completion.h"

namespace quandrel {

/// Keeps a few costly objects ready under their keys, and reuses the evicted ones for other keys. For any thread.
template <class Key, class Value>
class EntryCache {
 public:
  /// The value serves no other key until the last copy of its lease is gone. A lease may outlive the cache.
  using Lease = std::shared_ptr<Value>;
  using Factory = std::function<std::shared_ptr<Value>()>;
  using Prepare = std::function<void(const Key&, Value&)>;

  /// `prepare` may be empty. A `max_entries` of 0 keeps every key.
  EntryCache(Factory factory, Prepare prepare, size_t max_entries)
      : factory_(std::move(factory)), prepare_(std::move(prepare)), max_entries_(max_entries) {}

  /// The value kept for the key, shared with the key's other leases. The first caller prepares it while the others
  /// wait; a failure reaches them all, and the next caller starts afresh. Because of that wait, work on a scheduler
  /// must not ask for a key that a flow is preparing with that scheduler.
  Lease Acquire(const Key& key) {
    const auto use = std::make_shared<Use>(store_);
    if (use->FindOrAdd(key)) Fill(*use->Used);
    use->Used->Ready.Get();
    store_->Evict(max_entries_);
    return Lease(use, use->Used->Slot.front().get());
  }

  /// An idle or new value, unprepared and for the caller alone.
  Lease Rent() {
    const auto use = std::make_shared<Use>(store_);
    use->Used = std::make_shared<Entry>(Entry{.UseCount = 1, .IsRetired = true});
    TakeOrCreate(*use->Used);
    return Lease(use, use->Used->Slot.front().get());
  }

  /// Lets go of every value that is not leased. The cache stays usable.
  void Clear() {
    Values idle;
    Entries keyed;
    const std::lock_guard lock(store_->Mutex);
    idle.swap(store_->Pool);
    keyed.swap(store_->Keyed);
  }

 private:
  using Values = std::list<std::shared_ptr<Value>>;

  struct Entry {
    std::optional<Key> Name;
    Values Slot;  ///< The one value, as a list node: returning it to the pool then cannot fail.
    Completion<> Ready;
    int UseCount = 0;
    bool IsRetired = false;
  };
  using Entries = std::list<std::shared_ptr<Entry>>;

  /// One mutex covers lookup, use counts and eviction, so an entry being acquired is never recycled.
  struct Store {
    std::mutex Mutex;
    Values Pool;    ///< The idle values, the last one returned first.
    Entries Keyed;  ///< The least recently acquired first.

    void Evict(size_t max_entries) {
      const std::lock_guard lock(Mutex);
      for (auto next = Keyed.begin(); max_entries > 0 && Keyed.size() > max_entries && next != Keyed.end();) {
        const auto position = next++;
        Entry& entry = **position;
        if (!entry.Ready.IsCompleted()) continue;  // Its own acquisition evicts once it is ready.
        entry.IsRetired = true;
        RecycleIfUnused(entry);
        Keyed.erase(position);
      }
    }

    void RecycleIfUnused(Entry& entry) {
      if (entry.IsRetired && entry.UseCount == 0) Pool.splice(Pool.begin(), entry.Slot);
    }
  };

  /// One counted use of an entry.
  struct Use {
    explicit Use(std::shared_ptr<Store> store) : Home(std::move(store)) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    ~Use() {
      if (!Used) return;
      const std::lock_guard lock(Home->Mutex);
      --Used->UseCount;
      Home->RecycleIfUnused(*Used);
    }

    /// True when the entry is new.
    bool FindOrAdd(const Key& key) {
      const std::lock_guard lock(Home->Mutex);
      Entries& keyed = Home->Keyed;
      const auto found = std::ranges::find_if(keyed, [&](const auto& entry) { return entry->Name == key; });
      const bool is_new = found == keyed.end();
      is_new ? keyed.push_back(std::make_shared<Entry>(Entry{.Name = key})) : keyed.splice(keyed.end(), keyed, found);
      Used = keyed.back();
      ++Used->UseCount;
      return is_new;
    }

    std::shared_ptr<Store> Home;
    std::shared_ptr<Entry> Used;
  };

  void TakeOrCreate(Entry& entry) {
    std::unique_lock lock(store_->Mutex);
    if (!store_->Pool.empty()) return entry.Slot.splice(entry.Slot.end(), store_->Pool, store_->Pool.begin());
    lock.unlock();
    entry.Slot.push_back(factory_());
  }

  // A failed entry is dropped with its value, which may be half prepared.
  void Fill(Entry& entry) {
    try {
      TakeOrCreate(entry);
      if (prepare_) prepare_(*entry.Name, *entry.Slot.front());
      entry.Ready.TrySetResult();
    } catch (...) {
      const std::lock_guard lock(store_->Mutex);
      store_->Keyed.remove_if([&](const auto& keyed) { return keyed.get() == &entry; });
      entry.Ready.TrySetException(std::current_exception());
    }
  }

  const Factory factory_;
  const Prepare prepare_;
  const size_t max_entries_;
  const std::shared_ptr<Store> store_ = std::make_shared<Store>();
};

}  // namespace quandrel
