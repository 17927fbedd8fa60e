#pragma once

#include <memory>
#include <string>

#include "engine/history/history_meta.h"
#include "engine/solve/calculate_options.h"

// The ways to set an entry going. The work goes on in a flow of its own, and a failure shows in the entry's status.
namespace quandrel {

struct EngineState;

/// Solves the entry now, whatever else is running. Returns the entry as it was once warmed up, which happens on this
/// thread; a failure of that is raised too.
HistoryMeta StartCalculation(EngineState& engine, HistoryDescriptor& entry, const std::string& source,
                             const CalculateOptions& options);

/// Puts the entry at the end of the queue, and warms it up on this thread.
void PutIntoQueue(EngineState& engine, HistoryDescriptor& entry, const std::string& source);

/// Gives an entry that waits in the queue its solution. Never waits, and removes no other solution for it.
void StartQueued(EngineState& engine, HistoryDescriptor& entry);

}  // namespace quandrel
