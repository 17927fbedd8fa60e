#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "utilities/concurrency/completion.h"
#include "utilities/concurrency/control_token.h"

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
  /// wait; a failure reaches them all, and the next caller starts afresh. Then the least recently acquired ready keys
  /// are evicted down to `max_entries`; while only keys being prepared are left above it, the caller waits for one of
  /// them. Because of these waits, work on a scheduler must not acquire while a flow prepares a value with that
  /// scheduler. A stop raises `OperationCanceledException` from either wait.
  Lease Acquire(const Key& key, const std::stop_token& stop = {}) {
    const auto use = std::make_shared<Use>(store_);
    if (use->FindOrAdd(key)) Fill(*use->Used);
    if (!use->Used->Ready.IsCompleted()) use->Used->Ready.Wait(stop);
    use->Used->Ready.Get();
    store_->Evict(max_entries_, stop);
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
    {
      const std::lock_guard lock(store_->Mutex);
      idle.swap(store_->Pool);
      keyed.swap(store_->Keyed);
    }
    store_->Changed.notify_all();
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
    std::condition_variable_any Changed;  ///< An entry became ready or left `Keyed`.
    Values Pool;                          ///< The idle values, the last one returned first.
    Entries Keyed;                        ///< The least recently acquired first.

    void Evict(size_t max_entries, const std::stop_token& stop) {
      if (max_entries == 0) return;
      bool has_evicted = false;
      std::unique_lock lock(Mutex);
      while (Keyed.size() > max_entries) {
        const auto is_ready = [](const auto& entry) { return entry->Ready.IsCompleted(); };
        const auto oldest = std::ranges::find_if(Keyed, is_ready);
        if (oldest != Keyed.end()) {
          (*oldest)->IsRetired = true;
          RecycleIfUnused(**oldest);
          Keyed.erase(oldest);
          has_evicted = true;
          continue;
        }
        // Only keys being prepared are left above the limit: one of them becomes ready, or fails and goes.
        const auto can_go_on = [&] { return Keyed.size() <= max_entries || std::ranges::any_of(Keyed, is_ready); };
        if (!Changed.wait(lock, stop, can_go_on)) ThrowIfCancellationRequested(stop);
      }
      lock.unlock();
      if (has_evicted) Changed.notify_all();
    }

    /// After the change, so that a sweep that has found nothing to evict is sure to see it.
    void Notify() {
      { const std::lock_guard lock(Mutex); }
      Changed.notify_all();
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
      {
        const std::lock_guard lock(store_->Mutex);
        store_->Keyed.remove_if([&](const auto& keyed) { return keyed.get() == &entry; });
      }
      entry.Ready.TrySetException(std::current_exception());
    }
    store_->Notify();
  }

  const Factory factory_;
  const Prepare prepare_;
  const size_t max_entries_;
  const std::shared_ptr<Store> store_ = std::make_shared<Store>();
};

}  // namespace quandrel
