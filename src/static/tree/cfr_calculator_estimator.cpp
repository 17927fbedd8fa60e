/*
 * Compares the estimated size with the memory that the process can have, and tries again for a
 * short while before it fails with an error response. The metrics are read afresh on each try, so
 * memory freed during a pause counts.
 */
#include "static/tree/cfr_calculator_estimator.h"

#include <chrono>

#include "domain/errors/http_response_exception.h"
#include "utilities/text/formatting.h"

namespace quandrel {
namespace {

constexpr int kTries = 5;
constexpr std::chrono::milliseconds kPause{50};

}  // namespace

CfrCalculatorEstimator::Measurement CfrCalculatorEstimator::Measure(const MemoryMetrics& metrics) const {
  const uint64_t estimate = Statistics.EstimateSize();
  // What the process already uses counts as available: with 2 GB free and 1 GB in use, an estimate
  // of 3 GB still passes.
  const uint64_t available = metrics.Free + metrics.CurrentProcessUsed;
  return {.Text = "estimateSizeOf: " + ToSizeString(estimate) + "; availableMemory: " + ToSizeString(available) + "; " +
                  metrics.ToString() + "; ",
          .Estimate = estimate,
          .Available = available};
}

void CfrCalculatorEstimator::EnsureMemory(const ControlToken& control) const {
  const auto read_metrics = [] { return MemoryMetrics::Get(); };
  EnsureMemory(control, read_metrics, *Clock::System());
}

void CfrCalculatorEstimator::EnsureMemory(const ControlToken& control, FunctionRef<MemoryMetrics()> read_metrics,
                                          const Clock& clock) const {
  for (int tries = 1;; ++tries) {
    control.ThrowIfCancellationRequested();
    const Measurement measurement = Measure(read_metrics());
    if (measurement.Estimate <= measurement.Available) return;
    // Each failing try, the last one too, gives the memory a pause to come free. A solve cancelled in the pause ends
    // as cancelled, not as short of memory.
    clock.SleepFor(kPause, control.StopToken());
    control.ThrowIfCancellationRequested();
    // Five tries with a pause of 50 ms each put the failure after about 250 ms of waiting. Its
    // text holds the last measurement, taken before the final pause.
    if (tries == kTries) throw HttpResponseException(errors::kNotEnoughMemory, measurement.Text);
  }
}

std::string CfrCalculatorEstimator::ToString() const {
  return ToStringHelper("CfrCalculatorEstimator").AddNamed("StreetStatistics", Statistics.StreetStatistics).ToString();
}

}  // namespace quandrel
