#pragma once

#include <algorithm>
#include <atomic>

namespace quandrel {

/// Keeps count of the processors that are to stay free for the rest of the machine. The process's affinity is the
/// host's to set, so the count changes nothing but the answer of `Update`. For any thread.
class ThreadLimiter {
 public:
  /// `os_thread_reserve` is the setting of that name.
  ThreadLimiter(int processor_count, int os_thread_reserve)
      : processor_count_(processor_count), os_thread_reserve_(os_thread_reserve), reserve_(os_thread_reserve) {}

  int Reserve() const { return reserve_; }

  /// Returns whether the reserve changed. A `thread_limit` of 0 is none, which holds for every session of the service.
  bool Update(bool performance_mode, int thread_limit = 0) {
    int reserve = thread_limit == 0 ? 0 : processor_count_ - thread_limit;
    if (!performance_mode) reserve = std::max(reserve, os_thread_reserve_);
    reserve = std::clamp(reserve, 0, processor_count_);
    return reserve_.exchange(reserve) != reserve;
  }

 private:
  const int processor_count_;
  const int os_thread_reserve_;
  std::atomic<int> reserve_;
};

}  // namespace quandrel
