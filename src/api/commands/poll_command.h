#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "api/services.h"
#include "domain/api/poll.h"

namespace quandrel {

struct HistoryMeta;

/// The state of the entries that this process has used, and the load on the machine. Never waits for a solver.
struct PollCommand {
  static constexpr std::string_view kName = "PollCommand";
  static constexpr bool kIsPolling = true;

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  std::optional<DateTime> Since;  ///< Entries last accessed before it are in the groups only.

  PollApi::Result Execute() const;
};

/// The first `limit` entries that have not failed, grouped under their parents. A group starts with its parent and
/// goes on from the earliest access to the latest. Parents count too, so ids past `limit` in all are cut off.
std::vector<PollApi::RecentGroupDto> GroupRecentEntries(std::span<const HistoryMeta> entries, int limit);

}  // namespace quandrel
