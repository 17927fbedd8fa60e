#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "utilities/concurrency/completion.h"
#include "utilities/time/clock.h"

namespace quandrel {

struct LoopTiming {
  Duration Period{};                ///< From the end of one run to the start of the next.
  std::optional<Duration> Timeout;  ///< A run that takes longer is left to itself, and may overlap the next ones.
};

/// Starts a flow that runs the action now and after every period, until a stop is requested. A fault of a run is
/// dropped; a cancellation or a fatal failure ends the loop. The action must co-own what it touches.
Completion<> StartPeriodicLoop(std::function<void()> action, LoopTiming timing, std::shared_ptr<const Clock> clock,
                               std::stop_token stop);

}  // namespace quandrel
