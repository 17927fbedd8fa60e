#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utilities/record.h"

namespace quandrel {

/// A snapshot of the machine's memory, in bytes.
struct MemoryMetrics {
  uint64_t Total = 0;
  uint64_t CurrentProcessUsed = 0;  ///< This process's resident memory.
  uint64_t OtherUsed = 0;
  uint64_t Free = 0;     ///< Still usable for solving. File caches that the system would give up count as free.
  uint64_t Reserve = 0;  ///< Held by the allocator, but not in use.

  /// From /proc/meminfo. It fails when that cannot be read.
  static MemoryMetrics Get();

  /// The same without `Reserve`, which only a walk of all the allocator's free blocks tells: it takes no longer with a
  /// large heap.
  static MemoryMetrics GetWithoutReserve();

  /// An estimate that cannot fail and knows nothing of other processes.
  static MemoryMetrics GetDefault();

  /// What `Get` makes of the text of /proc/meminfo, without `Reserve`.
  static MemoryMetrics FromMemInfo(std::string_view meminfo, uint64_t process_used);

  /// What `GetDefault` makes of its readings, without `Reserve`: 95 % of the memory is this process's to use.
  static MemoryMetrics FromTotal(uint64_t total, uint64_t process_used);

  std::string ToString() const;

  bool operator==(const MemoryMetrics&) const = default;
  BOOST_DESCRIBE_CLASS(MemoryMetrics, (), (Total, CurrentProcessUsed, OtherUsed, Free, Reserve), (), ())
};

}  // namespace quandrel
