/*
 * Checks how memory figures are derived from a meminfo text, from a bare total, and from the
 * machine that runs the tests.
 */
#include "utilities/memory_metrics.h"

#include "support/throws.h"

namespace quandrel {
namespace {

constexpr uint64_t kGibibyte = uint64_t{1} << 30;

TEST(MemoryMetrics, CountsAWarmFileCacheAsFree) {
  constexpr std::string_view kMemInfo =
      "MemTotal:       16777216 kB\nMemFree:          102400 kB\nMemAvailable:   12582912 kB\nHugePages_Total:  0\n";
  // Of 16 Gb, 12 are available and 1 is the process's own, which leaves 3 for others. MemFree
  // plays no part.
  EXPECT_EQ(MemoryMetrics::FromMemInfo(kMemInfo, kGibibyte).ToString(),
            "MemoryMetrics{Total=16Gb, CurrentProcessUsed=1Gb, OtherUsed=3Gb, Free=12Gb, Reserve=0b}");
  // Here 16 - 12 - 5 would be negative, so the result stops at 0.
  EXPECT_EQ(MemoryMetrics::FromMemInfo(kMemInfo, 5 * kGibibyte).OtherUsed, 0);
  EXPECT_THAT([] { MemoryMetrics::FromMemInfo("MemTotal: 1 kB\nMemAvailable: x kB\n", 0); }, FailsWith("MemAvailable"));
}

TEST(MemoryMetrics, TheEstimateLeavesATwentiethAndNeverWraps) {
  // A twentieth of 2000 is 100, so 2000 - 100 - 100 = 1800 is free. With 1950 used the difference
  // would fall below zero.
  EXPECT_EQ(MemoryMetrics::FromTotal(2000, 100).Free, 1800);
  EXPECT_EQ(MemoryMetrics::FromTotal(2000, 1950).Free, 0);
}

TEST(MemoryMetrics, ReadsThisMachine) {
  for (const MemoryMetrics& metrics : {MemoryMetrics::Get(), MemoryMetrics::GetDefault()}) {
    EXPECT_GT(metrics.CurrentProcessUsed, 0);
    EXPECT_GT(metrics.Free, 0);
    EXPECT_LT(metrics.Free, metrics.Total);
  }
}

}  // namespace
}  // namespace quandrel
