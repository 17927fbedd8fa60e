#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/history/history_record_dto.h"
#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel::PollApi {

/// A folder followed by its recent entries, or one entry outside any folder.
struct RecentGroupDto {
  std::optional<std::vector<Guid>> HistoryIds;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const RecentGroupDto&) const = default;
  BOOST_DESCRIBE_CLASS(RecentGroupDto, (), (HistoryIds), (), ())
};

/// What has changed in a session, and the load on the machine.
struct Result {
  std::optional<std::vector<HistoryRecordDto>> History;
  std::optional<std::vector<RecentGroupDto>> RecentGroupped;  ///< Hosts rely on this spelling.
  std::optional<std::string> RequestedMode;
  int ActiveSolvers = 0;         ///< Of all sessions.
  int Solvers = 0;               ///< Of all sessions.
  uint64_t AvailableMemory = 0;  ///< Bytes that are free or used by this process.
  uint64_t TotalMemory = 0;
  Guid ServerId;  ///< Made once for each process.
  Guid EngineId;
  std::optional<DateTime> Updated;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (),
                       (History, RecentGroupped, RequestedMode, ActiveSolvers, Solvers, AvailableMemory, TotalMemory,
                        ServerId, EngineId, Updated),
                       (), ())
};

}  // namespace quandrel::PollApi
