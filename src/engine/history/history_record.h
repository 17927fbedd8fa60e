#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/task/compound_task_key.h"
#include "utilities/enum_names.h"
#include "utilities/guid.h"
#include "utilities/pair.h"
#include "utilities/time/date_time.h"

namespace quandrel {

struct HistoryItemDto;

enum class HistoryRecordType { Normal, Folder, Settings, Parsed };
BOOST_DESCRIBE_ENUM(HistoryRecordType, Normal, Folder, Settings, Parsed)

/// What outlasts the process of one entry of a session's history. The internal API keeps it as a history item.
struct HistoryRecord {
  Guid Id;
  std::optional<Guid> ParentId;  ///< The folder.
  std::optional<Guid> SourceId;  ///< The solution inside which this one starts.
  DateTime Created;
  std::optional<std::string> CreatedSource;
  DateTime Calculated;  ///< Equals `Created` until a solution was seen finished.
  DateTime Accessed;
  std::optional<std::string> AccessedSource;
  DateTime Frozen;                               ///< The history is listed by it.
  std::optional<CompoundTaskKey> Key;            ///< As it was requested.
  std::optional<CompoundTaskKey> NormalizedKey;  ///< Names the solution, in memory and on disk.
  std::optional<int> TreeSize;
  std::optional<uint64_t> MemoryRequired;  ///< In bytes.
  std::optional<Pair<double>> Evs;
  std::optional<std::string> Name;
  HistoryRecordType Type = HistoryRecordType::Normal;
  bool LazyLoad = false;  ///< Listed with its folder only.
  /// The catalogue's code of the refusal of its last solve, such as for want of memory, until it is asked for again.
  std::optional<std::string> ErrorCode;
  /// When the internal API first stored the record, as it lists it; none before. It is never written back.
  std::optional<DateTime> Stored;

  /// The source of a record that a host made from a saved solution of which it had no record. Its id is the file's
  /// name, so that hosts that bring one file back agree.
  static constexpr char kSavedSolutionSource[] = "SavedSolution";

  /// With a new id, and `source` and `now` in every place that they fit.
  static HistoryRecord Create(HistoryRecordType type, const std::optional<std::string>& source, DateTime now);

  /// Fails for a key that cannot be read or is not valid.
  static HistoryRecord FromHistoryItem(const HistoryItemDto& item, const QuandrelSettings& settings);
  HistoryItemDto ToHistoryItem() const;

  /// Only such records are kept by the internal API, and taken back from it.
  bool HasTargetExploitability() const { return Key && Key->Task && Key->HasTargetExploitability(); }

  bool IsBroughtBack() const { return CreatedSource == kSavedSolutionSource; }

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const HistoryRecord&) const = default;
};

}  // namespace quandrel
