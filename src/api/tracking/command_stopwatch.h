#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "utilities/time/clock.h"

namespace quandrel {

/// Runs from its creation until it is stopped. Any thread may read it meanwhile.
class CommandStopwatch {
 public:
  explicit CommandStopwatch(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)), start_(clock_->Read()) {}

  void Stop() { total_ = Elapsed(); }

  Duration Elapsed() const {
    const Duration total = total_;
    return total == kRunning ? clock_->Read() - start_ : total;
  }

  std::string ToString() const { return FormatDuration(Elapsed()); }

 private:
  static constexpr Duration kRunning = Duration::min();

  const std::shared_ptr<const Clock> clock_;
  const Duration start_;
  std::atomic<Duration> total_ = kRunning;
};

}  // namespace quandrel
