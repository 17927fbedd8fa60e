#pragma once

#include <span>
#include <stop_token>
#include <vector>

#include "engine/solve/live_solutions.h"

namespace quandrel {

struct EngineState;

/// Disposes a live solution without waiting; false when it is null or was removed before. Its entries go on waiting in
/// the queue unless it had come to an end, and a failure stays on show.
bool RemoveSolution(EngineState& engine, const LiveSolutions::Solution& solution);

/// Unlinks the entries of `key` from a solution that no longer serves it. `leave_queue` is for one that came to an end.
void ReleaseEntries(EngineState& engine, const CompoundTaskKey& key, bool leave_queue);

/// The solutions that are being made, solved or saved, the newest first.
std::vector<LiveSolutions::Item> BusySolutions(const EngineState& engine);

/// Removes the solutions, and waits until they have let go of their solvers. One that is being saved is only awaited.
void EvictAndWait(EngineState& engine, std::span<const LiveSolutions::Item> solutions, const std::stop_token& stop);

}  // namespace quandrel
