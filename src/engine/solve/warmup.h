#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/history/history_descriptor.h"

// Brings an entry from its record to the point where it can be solved. An entry with locks needs the same entry without
// them, so making entries and warming them up call each other.
namespace quandrel {

struct EngineState;

/// Whence a new entry comes.
struct EntryOrigin {
  std::optional<std::string> Source;
  DateTime Time;
  std::optional<Guid> SourceId;
  std::optional<Guid> ParentId;
  std::optional<bool> SuitSymmetry;  ///< What a new entry is solved with until its solution tells, if not the setting.
};

/// The entry of this key and day, moved to the top of the history. A new one is listed once it has been warmed up.
std::shared_ptr<HistoryDescriptor> TryCreateHistoryRecord(EngineState& engine, const CompoundTaskKey& key,
                                                          const EntryOrigin& origin);

enum class Warmth {
  Done,         ///< Prepared, being prepared, or not the kind of entry that can be.
  NeedsSizing,  ///< Bet sizes must be chosen first; see `PrepareWithSizing`.
};

/// Gives the entry its key to solve and its lock-free companion, and prepares it on this thread if that is quick.
Warmth RequestHistoryWarmup(EngineState& engine, const HistoryRun& run);

/// Makes all other solves give way, and prepares the entry with the trial solves that it needs.
void PrepareWithSizing(EngineState& engine, const HistoryRun& run);

/// One solution of an entry's line.
struct LineMember {
  HistoryDescriptor::State State;
  bool InLine = true;  ///< False for the lock-free solve that only lends a locked line its game.
};

/// The solutions that serve the entry, from the top-level one down to its own. Below an ancestor that is not solved
/// only the solutions after it serve, and the top lends no more than its game.
std::vector<LineMember> GetLine(EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry);

}  // namespace quandrel
