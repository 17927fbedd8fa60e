#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "utilities/memory_metrics.h"
#include "utilities/time/clock.h"

namespace quandrel {

/// A recent reading of the machine's memory, for any thread. A reading that fails leaves the one before it. The
/// readings leave out the allocator's `Reserve`: one a second would take a share of a core that grows with the heap.
class MemoryMonitor {
 public:
  /// `period` is the setting `MemoryCheckPeriod`. An estimate stands in until the first reading.
  MemoryMonitor(Duration period, std::shared_ptr<const Clock> clock,
                std::function<MemoryMetrics()> read = MemoryMetrics::GetWithoutReserve);
  ~MemoryMonitor() { stop_.request_stop(); }

  MemoryMonitor(const MemoryMonitor&) = delete;
  MemoryMonitor& operator=(const MemoryMonitor&) = delete;

  MemoryMetrics Metrics() const;

  /// In bytes. What this process holds already counts as available.
  uint64_t AvailableMemory() const;
  uint64_t TotalMemory() const { return Metrics().Total; }

 private:
  struct Reading;

  const std::shared_ptr<Reading> reading_;
  std::stop_source stop_;
};

}  // namespace quandrel
