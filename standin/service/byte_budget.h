#pragma once

#include <atomic>
#include <cstddef>

namespace quandrel {

/// Bytes that many threads hold at once, up to a total: a counting semaphore that refuses rather than waits.
class ByteBudget {
 public:
  explicit ByteBudget(size_t bytes) : left_(bytes) {}

  /// What one holder has of the budget, given back when it goes.
  class Share {
   public:
    explicit Share(ByteBudget& budget) : budget_(budget) {}
    ~Share() { budget_.left_ += held_; }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    /// Holds `bytes` in all, if the budget still has the difference; otherwise holds what it held.
    bool Hold(size_t bytes) {
      if (bytes <= held_) return true;
      if (!budget_.Take(bytes - held_)) return false;
      held_ = bytes;
      return true;
    }

   private:
    ByteBudget& budget_;
    size_t held_ = 0;
  };

 private:
  bool Take(size_t bytes) {
    size_t left = left_.load();
    do {
      if (left < bytes) return false;
    } while (!left_.compare_exchange_weak(left, left - bytes));
    return true;
  }

  std::atomic<size_t> left_;
};

}  // namespace quandrel
