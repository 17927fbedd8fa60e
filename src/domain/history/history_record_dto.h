/*
 * Gathers what is known of one solution into a flat record that the history, poll and static-data
 * answers embed by value. Everything except the id is optional, so a value that is not known stays
 * distinct from zero, false or an empty text.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/history/auto_builder_progress.h"
#include "domain/task/compound_task_key_dto.h"
#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

/// An entry of a session's solution history, as the host sees it.
struct HistoryRecordDto {
  Guid Id;
  // An absent parent and an all-zero Guid compare as different values.
  std::optional<Guid> ParentId;
  std::optional<Guid> SourceId;
  // Held as text, so the compiler catches no misspelt name here or in the next field.
  std::optional<std::string> ClientStatus;   ///< The name of a `ClientStatus`.
  std::optional<std::string> HistoryStatus;  ///< The name of a `HistoryStatus`.
  std::optional<std::string> RequestedMode;
  std::optional<std::string> ErrorCode;
  std::optional<std::string> Exception;
  std::optional<DateTime> Created;
  std::optional<DateTime> Calculated;
  std::optional<DateTime> Accessed;
  std::optional<DateTime> Frozen;
  std::optional<CompoundTaskKeyDto> Key;
  std::optional<int64_t> RunningMs;
  std::optional<std::string> Revision;
  std::optional<double> Exploitability;
  std::optional<double> ExploitabilityRelative;
  std::optional<int> Time;
  std::optional<double> IpEv;
  std::optional<double> OopEv;
  // This and the tree size have the same types as in `SolverTreeDto`, so values can pass between
  // the two without narrowing.
  std::optional<uint64_t> MemoryRequired;  ///< In bytes.
  std::optional<int> TreeSize;
  std::optional<int64_t> FileSize;  ///< In bytes.
  std::optional<std::string> Name;
  std::optional<bool> IsFolder;
  std::optional<double> EffectivePrizePool;
  std::optional<AutoBuilderProgressDto> AutoBuilderProgress;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  // Compares each field, the doubles by value: a record with a NaN in one of them is not even
  // equal to itself.
  bool operator==(const HistoryRecordDto&) const = default;
  // The order here is the order in which the multi-line text prints the members, apart from Time.
  // A field left out would still be compared but would be missing from that text.
  BOOST_DESCRIBE_CLASS(HistoryRecordDto, (),
                       (Id, ParentId, SourceId, ClientStatus, HistoryStatus, RequestedMode, ErrorCode, Exception,
                        Created, Calculated, Accessed, Frozen, Key, RunningMs, Revision, Exploitability,
                        ExploitabilityRelative, Time, IpEv, OopEv, MemoryRequired, TreeSize, FileSize, Name, IsFolder,
                        EffectivePrizePool, AutoBuilderProgress),
                       (), ())
};

}  // namespace quandrel
