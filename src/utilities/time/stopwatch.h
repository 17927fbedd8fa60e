#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "utilities/time/clock.h"
#include "utilities/time/duration.h"

namespace quandrel {

/// Adds up the intervals between its starts and stops. It begins stopped, and is for one thread at a time.
class Stopwatch {
 public:
  Stopwatch() = default;
  explicit Stopwatch(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

  static Stopwatch StartNew(std::shared_ptr<const Clock> clock = Clock::System());

  /// Starting while running, or stopping while stopped, raises `PreconditionException`.
  Stopwatch& Start();
  Stopwatch& Stop();

  Stopwatch& StopIfRunning() { return IsRunning() ? Stop() : *this; }

  /// Back to zero, and stopped.
  Stopwatch& Reset();

  bool IsRunning() const { return started_.has_value(); }
  Duration Elapsed() const { return started_ ? elapsed_ + (clock_->Read() - *started_) : elapsed_; }
  std::string ToString() const { return FormatDuration(Elapsed()); }

 private:
  std::shared_ptr<const Clock> clock_ = Clock::System();
  Duration elapsed_{};
  std::optional<Duration> started_;
};

}  // namespace quandrel
