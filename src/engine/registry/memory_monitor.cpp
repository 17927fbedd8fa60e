/*
 * Serves memory figures from the latest completed reading, so callers don't wait for the
 * measurement. A periodic loop writes them into a `Reading` shared with the monitor.
 */
#include "engine/registry/memory_monitor.h"

#include <mutex>
#include <utility>

#include "utilities/concurrency/periodic_loop.h"

namespace quandrel {

struct MemoryMonitor::Reading {
  std::mutex Mutex;
  MemoryMetrics Metrics = MemoryMetrics::GetDefault();
};

MemoryMonitor::MemoryMonitor(Duration period, std::shared_ptr<const Clock> clock, std::function<MemoryMetrics()> read)
    : reading_(std::make_shared<Reading>()) {
  // Holds the `Reading`, not `this`: the destructor only requests the stop, so a pass may outlive
  // the monitor.
  const auto update = [reading = reading_, read = std::move(read)] {
    const MemoryMetrics metrics = read();
    const std::lock_guard lock(reading->Mutex);
    reading->Metrics = metrics;
  };
  StartPeriodicLoop(update, {.Period = period, .Timeout = std::chrono::minutes(1)}, std::move(clock),
                    stop_.get_token());
}

MemoryMetrics MemoryMonitor::Metrics() const {
  const std::lock_guard lock(reading_->Mutex);
  return reading_->Metrics;
}

uint64_t MemoryMonitor::AvailableMemory() const {
  // One copy, so both terms come from the same reading.
  const MemoryMetrics metrics = Metrics();
  return metrics.Free + metrics.CurrentProcessUsed;
}

}  // namespace quandrel
