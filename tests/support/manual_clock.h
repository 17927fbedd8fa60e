#pragma once

#include <condition_variable>
#include <mutex>
#include <set>

#include "utilities/time/clock.h"

namespace quandrel {

/// A clock that stands still until the test moves it.
class ManualClock final : public Clock {
 public:
  static constexpr std::chrono::sys_days kStart = std::chrono::year(2024) / 1 / 1;

  DateTime UtcNow() const override { return DateTime::FromUtc(kStart + Read()); }

  Duration Read() const override {
    const std::lock_guard lock(mutex_);
    return now_;
  }

  bool SleepFor(Duration duration, std::stop_token stop) const override {
    std::unique_lock lock(mutex_);
    const auto deadline = deadlines_.insert(now_ + std::min(duration, Duration::max() - now_));
    changed_.notify_all();
    changed_.wait(lock, stop, [&] { return now_ >= *deadline; });
    deadlines_.erase(deadline);
    return !stop.stop_requested();
  }

  /// Wakes the sleepers whose time has come.
  void Advance(Duration duration) {
    const std::lock_guard lock(mutex_);
    now_ += duration;
    changed_.notify_all();
  }

  /// Blocks until so many threads sleep towards a time still to come. After `Advance`, this tells that a periodic loop
  /// has finished its run.
  void WaitForSleepers(std::ptrdiff_t count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return std::distance(deadlines_.upper_bound(now_), deadlines_.end()) >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable_any changed_;
  mutable std::multiset<Duration> deadlines_;
  Duration now_{};
};

}  // namespace quandrel
