#pragma once

#include <atomic>
#include <cstddef>

namespace quandrel {

/// Bytes that many threads hold at once, up to a total: a counting semaphore that refuses rather than waits.
class ByteBudget {
 public:
  explicit ByteBudget(size_t bytes) : left_(bytes) {}

  /// What one holder has of the budget, and as much of the caller's own budget (a budget of a few of the holders),
  /// given back when it goes. The budgets must outlive it.
  class Share {
   public:
    Share(ByteBudget& budget, ByteBudget& caller) : budget_(budget), caller_(&caller) {}
    /// Of `budget` alone.
    explicit Share(ByteBudget& budget) : budget_(budget) {}
    ~Share() {
      budget_.left_ += held_;
      if (caller_ != nullptr) caller_->left_ += held_;
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    /// Holds `bytes` in all, if both budgets still have the difference; otherwise holds what it held.
    bool Hold(size_t bytes) {
      if (bytes <= held_) return true;
      const size_t more = bytes - held_;
      if (caller_ != nullptr && !caller_->Take(more)) return false;
      if (!budget_.Take(more)) {
        if (caller_ != nullptr) caller_->left_ += more;
        return false;
      }
      held_ = bytes;
      return true;
    }

   private:
    ByteBudget& budget_;
    ByteBudget* caller_ = nullptr;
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
