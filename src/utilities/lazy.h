#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace quandrel {

/// A value made on first use, by one thread while the others wait. If making it fails, every use raises that failure.
template <class T>
class Lazy {
 public:
  /// `make` and all it captures are released once it has run.
  explicit Lazy(std::function<T()> make) : make_(std::move(make)) {}

  const T& Value() const {
    if (!done_.load(std::memory_order_acquire)) Make();
    if (failure_) std::rethrow_exception(failure_);
    return *value_;
  }

  T& Value() { return const_cast<T&>(std::as_const(*this).Value()); }

  bool IsValueCreated() const { return done_.load(std::memory_order_acquire) && value_.has_value(); }

 private:
  void Make() const {
    const std::lock_guard lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return;
    try {
      value_.emplace(std::exchange(make_, nullptr)());
    } catch (...) {
      failure_ = std::current_exception();
    }
    done_.store(true, std::memory_order_release);
  }

  mutable std::mutex mutex_;
  mutable std::atomic<bool> done_ = false;
  mutable std::function<T()> make_;
  mutable std::optional<T> value_;
  mutable std::exception_ptr failure_;
};

}  // namespace quandrel
