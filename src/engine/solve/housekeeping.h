#pragma once

#include <memory>

namespace quandrel {

struct EngineState;

/// Until the engine is disposed, looks after it once a second: marks finished entries, removes stale solutions, holds
/// the session to `ActiveSolversLimit` and `AllSolversLimit`, and starts the next entry of the queue. A pass removes or
/// starts at most one solution, and does nothing within five seconds of a request.
void StartHouseKeeping(const std::shared_ptr<EngineState>& engine);

}  // namespace quandrel
