/*
 * Times a simple vector loop over a large array, split into chunks among all processors. Highway
 * includes this file again for each vector target, so Sweep is compiled several times, while the
 * part under HWY_ONCE is compiled once and picks the target at run time.
 */
#include "sweep.h"

#include <algorithm>
#include <chrono>

#include "static/content/content_set.h"
#include "utilities/concurrency/scheduler.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sweep.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quandrel::bench::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

void Sweep(std::span<float> values, float factor, float offset) {
  const hn::CappedTag<float, kRowAlignment> tag;
  const auto a = hn::Set(tag, factor), b = hn::Set(tag, offset);
  // Loads and stores whole aligned vectors, so the span must start aligned and hold a multiple of
  // the lanes. The tag caps these at kRowAlignment.
  for (size_t i = 0; i < values.size(); i += hn::Lanes(tag)) {
    hn::Store(hn::Max(hn::Zero(tag), hn::MulAdd(hn::Load(tag, &values[i]), a, b)), tag, &values[i]);
  }
}

}  // namespace quandrel::bench::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quandrel::bench {

HWY_EXPORT(Sweep);

double MeasureSweep(size_t bytes) {
  constexpr int kRepeats = 12;                          // The first also pays for the page faults.
  constexpr size_t kChunk = (2 << 20) / sizeof(float);  // A huge page.

  const size_t count = bytes / sizeof(float) / kRowAlignment * kRowAlignment;
  const std::shared_ptr<float[]> values = AllocateFloats(count);
  Scheduler scheduler(ProcessorCount());
  auto best = std::chrono::duration<double>::max();
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const auto start = std::chrono::steady_clock::now();
    // The division rounds up, so a shorter last chunk is kept: 600,000 floats make one chunk of
    // 524,288 and one of 75,712.
    scheduler.ForkJoin((count + kChunk - 1) / kChunk, [&](size_t chunk) {
      const size_t first = chunk * kChunk;
      HWY_DYNAMIC_DISPATCH(Sweep)({values.get() + first, std::min(kChunk, count - first)}, 0.99f, 1);
    });
    best = std::min<decltype(best)>(best, std::chrono::steady_clock::now() - start);
  }
  return best.count();
}

}  // namespace quandrel::bench
#endif
