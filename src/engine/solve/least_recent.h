#pragma once

#include <span>
#include <vector>

#include "engine/history/history_meta.h"

namespace quandrel {

/// The entries that share a solution, the least recently accessed first. Never empty.
using EntryGroup = std::vector<const HistoryMeta*>;

/// One group for each normalised key, in the order of their first entries, then one for each entry without a key.
std::vector<EntryGroup> GroupByKey(std::span<const HistoryMeta> entries);

/// The least recently accessed entry of the group that has gone unused for longest. Null without entries.
const HistoryMeta* SelectOldestEntry(std::span<const HistoryMeta> entries);

/// Whether `a` was accessed before `b`; at the same time, whether its run is the older.
bool IsAccessedBefore(const HistoryMeta& a, const HistoryMeta& b);

}  // namespace quandrel
