#pragma once

#include <memory>
#include <optional>
#include <stop_token>

#include "engine/activity/solve_context.h"
#include "engine/history/history_descriptor.h"

// The suit symmetry that a solution was solved with is part of it, as its file's header keeps it: its rows are laid out
// so, whatever the setting of the process that opens it. A solution that starts inside another one shares that one's
// streets, and so its symmetry.
namespace quandrel {

struct EngineState;

/// Whether the entry's solution was solved with suit symmetry, as that solution tells: in memory, or in its file. None
/// when neither is known.
std::optional<bool> SolvedWithSymmetry(const EngineState& engine, const HistoryDescriptor& entry,
                                       const std::stop_token& stop);

/// What the entry is solved and read with: its own solution's symmetry if that is known, else that of the nearest
/// solution above it whose symmetry is, since an edit is solved inside its source. None when none is known, and the
/// process's setting then holds.
std::optional<bool> SymmetryOfLine(const EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry,
                                   const std::stop_token& stop);

/// The engine's context with the symmetry of the entry's own work: that of the builder that its preparation made, or of
/// its solution read back. So every solution of the entry's line is built and read as the entry is.
SolveContext ContextOfLine(const EngineState& engine, const SolverWork& work);

}  // namespace quandrel
