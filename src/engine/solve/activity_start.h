#pragma once

#include <memory>
#include <optional>

#include "engine/history/history_descriptor.h"
#include "engine/solve/live_solutions.h"

// Turns a prepared entry into a live solution, whatever else is running.
namespace quandrel {

class CfrViewer;
struct EngineState;
struct SolutionMeta;

/// A run together with its entry as it was prepared.
struct PreparedRun : HistoryRun {
  /// Raises `PreconditionException` for an entry that is not prepared.
  explicit PreparedRun(const HistoryRun& run);

  const CompoundTaskKey& Key() const { return *State.Record->NormalizedKey; }

  HistoryDescriptor::State State;
};

/// Whether the entry is an edit that gets the figures of the whole game from a solution above it that this process is
/// still solving, reading back or has queued. Such an edit waits in the queue until that solution is solved, as solved
/// before it, it would have none.
bool WaitsForSource(const EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry);

/// The header of the entry's stored solution. It waits for a save of that key.
std::optional<SolutionMeta> FindStored(const EngineState& engine, const PreparedRun& run);

/// The key's live solution, or else a new one over `restored`, or else one that starts to solve if the memory allows.
/// A failure to start is raised, and stays on show in the solution.
LiveSolutions::Solution GetOrStartSolution(EngineState& engine, const PreparedRun& run,
                                           const std::shared_ptr<const CfrViewer>& restored);

/// The same, but a new solution first tries the entry's file.
LiveSolutions::Solution GetOrRestoreSolution(EngineState& engine, const PreparedRun& run);

}  // namespace quandrel
