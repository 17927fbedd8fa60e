#include "utilities/time/clock.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace quandrel {
namespace {

class SystemClock final : public Clock {
 public:
  DateTime UtcNow() const override { return DateTime::FromUtc(std::chrono::system_clock::now()); }

  Duration Read() const override { return std::chrono::steady_clock::now().time_since_epoch(); }

  bool SleepFor(Duration duration, std::stop_token stop) const override {
    constexpr Duration kLongest = Duration::max() / 2;  // Keeps the deadline from overflowing.
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop, std::min(duration, kLongest), [] { return false; });
    return !stop.stop_requested();
  }
};

}  // namespace

std::shared_ptr<const Clock> Clock::System() {
  static const auto& clock = *new std::shared_ptr<const Clock>(std::make_shared<SystemClock>());
  return clock;
}

}  // namespace quandrel
