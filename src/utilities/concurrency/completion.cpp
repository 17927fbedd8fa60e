/*
 * Waits for one stop token while heeding another, by sleeping on the clock under a third token
 * that either of them trips.
 */
#include "utilities/concurrency/completion.h"

#include <fmt/core.h>

#include "utilities/concurrency/control_token.h"

namespace quandrel {

bool WaitForSignal(const std::stop_token& done, Duration timeout, const Clock& clock, const std::stop_token& stop) {
  ThrowIfCancellationRequested(stop);
  if (done.stop_requested()) return true;

  std::stop_source either;
  const auto wake = [&either] { either.request_stop(); };
  const std::stop_callback on_done(done, wake), on_stop(stop, wake);
  clock.SleepFor(timeout, either.get_token());
  // `done` is asked before `stop` here, so work that finished as the stop came still counts as
  // done.
  if (done.stop_requested()) return true;
  ThrowIfCancellationRequested(stop);
  return false;
}

std::string TimeoutMessage(Duration timeout) {
  return fmt::format("Task did not complete for {} ms", timeout / std::chrono::milliseconds(1));
}

}  // namespace quandrel
