#pragma once

#include <cstddef>

namespace quandrel::bench {

/// The yardstick: the seconds of one `x = max(0, x * a + b)` over so many bytes of floats, at best. It has the memory,
/// the vectors and the scheduler that a solve has in performance mode.
double MeasureSweep(size_t bytes);

}  // namespace quandrel::bench
