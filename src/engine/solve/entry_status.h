#pragma once

#include <memory>
#include <vector>

#include "engine/history/history_meta.h"

// What an entry's run, the live solutions and the stored files say about it. Nothing here waits.
namespace quandrel {

struct EngineState;

HistoryStatus GetHistoryStatus(const EngineState& engine, const HistoryDescriptor& entry);

/// With its parent's, and so on. A cycle of parents ends the walk.
HistoryMeta GetHistoryMeta(const EngineState& engine, const std::shared_ptr<HistoryDescriptor>& entry);

/// Of the entries that are wanted, the latest `Frozen` first.
std::vector<HistoryMeta> GetHistoryMetas(const EngineState& engine,
                                         FunctionRef<bool(const HistoryDescriptor::State&)> is_wanted);

std::vector<HistoryMeta> GetChildMetas(const EngineState& engine, const Guid& parent);

/// Of the entries that have been modified since the history was loaded and are wanted, in the same order. It looks at
/// none of the others.
std::vector<HistoryMeta> GetModifiedMetas(
    const EngineState& engine, FunctionRef<bool(const HistoryDescriptor::State&)> is_wanted =
                                   [](const HistoryDescriptor::State&) { return true; });

/// Whether what is in memory tells the entry's status: a task of its run, or a live or failed solution of its key. The
/// status of any other entry is `File`, `Enqueued`, `Failed` as refused before, or `Abandoned`, which takes no
/// solution's work, and it waits in the queue just when it is `InQueue`. Reads no file's meta.
bool IsWorkedOn(const EngineState& engine, const HistoryDescriptor::State& entry);

}  // namespace quandrel
