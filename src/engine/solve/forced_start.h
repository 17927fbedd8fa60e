#pragma once

#include <optional>

#include "engine/solve/activity_start.h"
#include "engine/solve/queue_lock.h"
#include "engine/solve/solver_modes.h"

namespace quandrel {

/// Asked for again, the key's finished solution is saved once more if its save failed, or if its file is gone since,
/// deleted here or by another process sharing the folder: what reads finished is on disk. It reads `Saving` from the
/// return on.
void SaveAgainIfAskedFor(const EngineState& engine, const CompoundTaskKey& key, const std::stop_token& stop);

/// Gets the entry its solution once `turn` has come: the live one, the stored one, a running solver of the same task,
/// or else a new solver for which others are removed. If the turn does not come within 30 seconds, it disposes the
/// entry and raises `TimeoutException`.
///
/// `resumption` is when the request came, if it is to resume the session.
LiveSolutions::Solution Force(EngineState& engine, const PreparedRun& run, const QueueLock::Turn& turn,
                              std::optional<SolverModes::Moment> resumption);

}  // namespace quandrel
