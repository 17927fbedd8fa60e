#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quandrel {

/// A condition variable for waits that are often shorter than putting a thread to sleep and waking it. All calls are
/// made under one mutex, and a wait may end without a reason.
class WakeSignal {
 public:
  /// Sleeps at once.
  void Sleep(std::unique_lock<std::mutex>& lock);

  /// Watches for a notification for a moment before it sleeps.
  void SpinThenSleep(std::unique_lock<std::mutex>& lock);

  /// Wakes all that spin, and up to `count` that sleep.
  void Notify(size_t count);
  void NotifyAll() { Notify(sleepers_); }

 private:
  std::atomic<unsigned> notifications_ = 0;
  std::condition_variable wake_;
  size_t sleepers_ = 0;
};

}  // namespace quandrel
