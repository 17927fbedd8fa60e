#pragma once

#include <cstdint>
#include <string>

#include "static/tree/structure_statistics.h"
#include "utilities/concurrency/control_token.h"
#include "utilities/function_ref.h"
#include "utilities/memory_metrics.h"
#include "utilities/time/clock.h"

namespace quandrel {

/// Holds a solve's estimated size against the machine's memory: `CfrCalculatorEstimator{GetStatistics(tree)}`.
struct CfrCalculatorEstimator {
  struct Measurement {
    std::string Text;
    uint64_t Estimate = 0;
    uint64_t Available = 0;  ///< Counts what this process holds already.
  };

  StructureStatistics Statistics;

  Measurement Measure(const MemoryMetrics& metrics) const;

  /// Measures up to five times, 50 ms apart, since a solve that has just ended may still be letting go of its memory.
  /// Then raises `HttpResponseException` with QD11 and the last measurement.
  void EnsureMemory(const ControlToken& control = {}) const;
  void EnsureMemory(const ControlToken& control, FunctionRef<MemoryMetrics()> read_metrics, const Clock& clock) const;

  std::string ToString() const;
};

}  // namespace quandrel
