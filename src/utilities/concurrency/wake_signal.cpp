/*
 * Blocks threads until another notifies them, using a counter for those that poll without the
 * mutex and a condition variable for those that sleep.
 */
#include "utilities/concurrency/wake_signal.h"

#include <chrono>
#include <thread>

namespace quandrel {

void WakeSignal::Sleep(std::unique_lock<std::mutex>& lock) {
  ++sleepers_;
  wake_.wait(lock);
  --sleepers_;
}

void WakeSignal::SpinThenSleep(std::unique_lock<std::mutex>& lock) {
  // Long enough to bridge the gap between two passes of a solve.
  constexpr std::chrono::microseconds kSpinTime(200);
  // Read before the mutex is released, so a notification made after the unlock changes the counter
  // and prevents the sleep below.
  const unsigned seen = notifications_.load(std::memory_order_relaxed);
  const auto notified = [&] { return notifications_.load(std::memory_order_relaxed) != seen; };

  lock.unlock();
  const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
  while (std::chrono::steady_clock::now() < deadline) {
    if (notified() && lock.try_lock()) return;
    std::this_thread::yield();
  }
  lock.lock();
  if (!notified()) Sleep(lock);
}

void WakeSignal::Notify(size_t count) {
  // Spinning threads are not counted in `sleepers_`, so only this increment reaches them.
  notifications_.fetch_add(1, std::memory_order_relaxed);
  if (count >= sleepers_) return wake_.notify_all();
  for (; count > 0; --count) wake_.notify_one();
}

}  // namespace quandrel
