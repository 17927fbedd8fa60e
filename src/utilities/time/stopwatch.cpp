/*
 * Sums finished intervals, and holds the start of the current one in an optional whose presence
 * means running.
 */
#include "utilities/time/stopwatch.h"

#include "utilities/failure.h"

namespace quandrel {

Stopwatch Stopwatch::StartNew(std::shared_ptr<const Clock> clock) { return Stopwatch(std::move(clock)).Start(); }

Stopwatch& Stopwatch::Start() {
  if (IsRunning()) throw PreconditionException("This stopwatch is already running.");
  started_ = clock_->Read();
  return *this;
}

Stopwatch& Stopwatch::Stop() {
  if (!IsRunning()) throw PreconditionException("This stopwatch is already stopped.");
  // Must come before the reset, since `Elapsed` counts the open interval only while `started_` is
  // set.
  elapsed_ = Elapsed();
  started_.reset();
  return *this;
}

Stopwatch& Stopwatch::Reset() {
  elapsed_ = {};
  started_.reset();
  return *this;
}

}  // namespace quandrel
