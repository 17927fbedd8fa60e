/*
 * Finds which suit symmetry applies to an entry by asking its own solution, then those above it,
 * in memory before on disk. An empty optional means unknown throughout, which differs from a known
 * false.
 */
#include "engine/solve/line_symmetry.h"

#include <ranges>
#include <vector>

#include "engine/activity/cfr_solver_activity.h"
#include "engine/solve/engine_state.h"
#include "engine/storage/solver_persistence_cache.h"
#include "static/cfr_static.h"

namespace quandrel {

std::optional<bool> SolvedWithSymmetry(const EngineState& engine, const HistoryDescriptor& entry,
                                       const std::stop_token& stop) {
  const std::shared_ptr<const HistoryRecord> record = entry.Record();
  if (!record->NormalizedKey) return std::nullopt;
  if (const LiveSolutions::Solution live = engine.Solutions.Find(record->NormalizedKey)) {
    const std::shared_ptr<CfrSolverActivity> activity = live->Activity();
    // A live solution may have no activity or static data yet; the stored file is then asked
    // instead.
    if (const std::shared_ptr<const CfrStatic> cfr_static = activity ? activity->Static() : nullptr) {
      return cfr_static->Work()->SuitSymmetry().has_value();
    }
  }
  return engine.Services.PersistenceCache->WaitForSymmetry(*record->NormalizedKey, engine.Context.Session, stop);
}

std::optional<bool> SymmetryOfLine(const EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry,
                                   const std::stop_token& stop) {
  const std::vector<SessionHistory::Entry> ancestry = engine.History.GetAncestry(entry);
  for (const SessionHistory::Entry& member : std::views::reverse(ancestry)) {
    // Tests whether an answer is known, not whether it is true: with the entry unknown, its parent
    // false and its grandparent true, the result is false.
    if (const std::optional<bool> symmetric = SolvedWithSymmetry(engine, *member, stop)) return symmetric;
  }
  return std::nullopt;
}

// Takes the symmetry from `work` alone, so it neither walks the ancestry nor reads a file.
SolveContext ContextOfLine(const EngineState& engine, const SolverWork& work) {
  return engine.Context.WithSuitSymmetry(work.SuitSymmetry().has_value());
}

}  // namespace quandrel
