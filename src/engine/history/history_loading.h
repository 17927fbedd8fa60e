#pragma once

#include <span>

namespace quandrel {

class SessionHistory;
struct HistoryItemDto;
struct QuandrelSettings;

// Items that cannot be read, are not valid or have no target are left out. An entry that is listed already stays.

/// Lists a session's items. Those of one day that differ only in their locks are put under the one that has none, which
/// is made up if need be. Of equal keys of a day, only the first is listed, and a record brought back from a saved
/// solution is not listed beside another record of that solution.
void LoadHistory(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history);

/// Lists a folder's items as they are.
void LoadFolderItems(std::span<const HistoryItemDto> items, const QuandrelSettings& settings, SessionHistory& history);

}  // namespace quandrel
