#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <utility>

namespace quandrel {

/// Lends reusable objects to any thread, and makes a new one only when none is idle. It must outlive what it lends.
template <class T>
class ConcurrentPool {
 public:
  /// Holds a rented item, and returns it to the pool at its end.
  class PoolContainer {
   public:
    PoolContainer(PoolContainer&&) noexcept = default;

    ~PoolContainer() {
      if (node_.empty()) return;
      const std::lock_guard lock(pool_.mutex_);
      pool_.idle_.splice(pool_.idle_.end(), node_);
    }

    T& operator*() { return node_.front(); }
    T* operator->() { return &node_.front(); }

   private:
    friend ConcurrentPool;
    PoolContainer(ConcurrentPool& pool, std::list<T> node) : pool_(pool), node_(std::move(node)) {}

    ConcurrentPool& pool_;
    std::list<T> node_;  ///< The item travels in its list node, so renting and returning allocate nothing.
  };

  explicit ConcurrentPool(std::function<T()> factory) : factory_(std::move(factory)) {}

  /// The item that has been idle longest, after its `Reset()` if it has one; else a new item.
  PoolContainer Rent() {
    std::list<T> node = TakeIdle();
    if (node.empty()) {
      node.push_back(factory_());
    } else if constexpr (requires(T item) { item.Reset(); }) {
      node.front().Reset();
    }
    return PoolContainer(*this, std::move(node));
  }

  /// Drops the idle items.
  void Clear() {
    std::list<T> dropped;
    const std::lock_guard lock(mutex_);
    dropped.swap(idle_);
  }

 private:
  std::list<T> TakeIdle() {
    std::list<T> node;
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) node.splice(node.end(), idle_, idle_.begin());
    return node;
  }

  const std::function<T()> factory_;
  std::mutex mutex_;
  std::list<T> idle_;
};

}  // namespace quandrel
