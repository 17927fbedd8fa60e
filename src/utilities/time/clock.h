#pragma once

#include <memory>
#include <stop_token>

#include "utilities/time/date_time.h"
#include "utilities/time/duration.h"

namespace quandrel {

/// The source of time, for any thread. Tests put a clock in its place that they move by hand.
class Clock {
 public:
  virtual ~Clock() = default;

  /// The machine's own clock.
  static std::shared_ptr<const Clock> System();

  virtual DateTime UtcNow() const = 0;

  /// A reading that never goes back. Only the difference of two readings has a meaning.
  virtual Duration Read() const = 0;

  /// Blocks for the duration, or until a stop is requested: then the result is false.
  virtual bool SleepFor(Duration duration, std::stop_token stop) const = 0;
};

}  // namespace quandrel
