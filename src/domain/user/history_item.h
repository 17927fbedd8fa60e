#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

/// An entry of a user's solution history as the service stores it.
struct HistoryItemDto {
  Guid Id;
  std::optional<Guid> ParentId;
  std::optional<Guid> SourceId;
  std::optional<std::string> Key;  ///< The JSON text of a `CompoundTaskKeyDto`.
  std::optional<std::string> NormalizedKey;
  DateTime Created;
  std::optional<std::string> CreatedSource;
  DateTime Calculated;
  DateTime Accessed;
  std::optional<std::string> AccessedSource;
  DateTime Frozen;
  std::optional<int> TreeSize;
  std::optional<uint64_t> MemoryRequired;  ///< In bytes.
  std::optional<double> IpEv;
  std::optional<double> OopEv;
  std::optional<std::string> Name;
  std::optional<std::string> Type;
  std::optional<bool> LazyLoad;
  std::optional<std::string> ErrorCode;  ///< Why the last solve was refused, as the catalogue names it.
  /// When the service first stored the item, by its own clock, whatever a writer sends: unlike `Created`, which the
  /// writer gives, no caller can set it back.
  std::optional<DateTime> Stored;

  bool operator==(const HistoryItemDto&) const = default;
  BOOST_DESCRIBE_CLASS(HistoryItemDto, (),
                       (Id, ParentId, SourceId, Key, NormalizedKey, Created, CreatedSource, Calculated, Accessed,
                        AccessedSource, Frozen, TreeSize, MemoryRequired, IpEv, OopEv, Name, Type, LazyLoad, ErrorCode,
                        Stored),
                       (), ())
};

}  // namespace quandrel
