#pragma once

#include <span>

#include "engine/solve/warmup.h"

// The two steps from an entry's generated key to its static data. Each keeps its result in the entry, so a preparation
// that fails goes on later where it stopped. If the key changes meanwhile, they raise a cancellation.
namespace quandrel {

/// How a build treats the session's `PreparationSlot`.
enum class SlotUse { Clear, Claim };

/// Gets the builder, and with it the record's normalised key, tree size and memory requirement.
void PrepareStaticBuilder(EngineState& engine, const HistoryRun& run, SlotUse slot_use);

/// Gets the builders of the entry's line, which ends with the entry.
void PrepareChain(EngineState& engine, const HistoryRun& run, std::span<const LineMember> line);

}  // namespace quandrel
