#pragma once

#include <optional>
#include <span>

#include "engine/history/history_record.h"

namespace quandrel {

class SessionHistory;
struct HistoryItemDto;
struct QuandrelSettings;

// Items that cannot be read, are not valid or have no target are left out. An entry that is listed already stays.

/// Lists a session's items. Those of one day that differ only in their locks are put under the one that has none, which
/// is made up if need be. Of equal keys of a day, only the first is listed, and a record brought back from a saved
/// solution is not listed beside another record of that solution. The id of a record left out finds the listed one.
void LoadHistory(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history);

/// Whether the record, which has sizes to choose and never learnt the key that they gave, is the solve of `normalized`,
/// the key of a saved solution. If so, it takes that key and the tree's and the memory's sizes.
bool TryTakeNormalizedKey(HistoryRecord& record, const CompoundTaskKey& normalized, std::optional<int> tree_size,
                          std::optional<uint64_t> memory_required, const QuandrelSettings& settings);

/// None for an item whose key cannot be read or is not valid; only a cancellation is raised.
std::optional<HistoryRecord> TryRecordOf(const HistoryItemDto& item, const QuandrelSettings& settings);

/// Lists a folder's items as they are.
void LoadFolderItems(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history);

}  // namespace quandrel
