/*
 * Covers reading and printing of durations and dates, the stopwatch, and sleeping on the system
 * clock. The stopwatch runs on a manual clock, so its sums are exact. The system clock is checked
 * only for a lower bound, because a real sleep may take longer.
 */
#include <thread>

#include "support/manual_clock.h"
#include "support/throws.h"
#include "utilities/failure.h"
#include "utilities/time/stopwatch.h"

namespace quandrel {
namespace {

using namespace std::chrono_literals;

TEST(Duration, ParsesAWholeCountOfOneUnit) {
  // An empty text and a bare 0 need no unit. A billion days exceed the range of about 106,751 days
  // and are cut to the maximum.
  const std::pair<const char*, Duration> cases[] = {
      {"", 0s},     {"0", 0s},  {"7ns", 7ns},     {"7us", 7us}, {"7ms", 7ms},
      {"90s", 90s}, {"1h", 1h}, {"15min", 15min}, {"2d", 48h},  {"1000000000d", Duration::max()}};
  for (const auto& [text, duration] : cases) EXPECT_EQ(ParseDuration(text), duration) << text;
  // The last text holds 2^63, a count that does not fit in 64 signed bits and is refused rather
  // than cut. Minutes are written "min", so "5m" fails.
  for (const std::string text : {"00", "90", "s", "1.5s", "-5s", "+5s", "5 s", "5S", "5m", "9223372036854775808ns"}) {
    EXPECT_THAT([&] { ParseDuration(text); }, FailsWith<InvalidOperationException>("Failed to parse " + text));
  }
}

TEST(Duration, PrintsInTheLargestUnitThatFits) {
  // The unit is chosen before rounding, so a nanosecond less than a minute prints as 60.00s. The
  // minimum has no positive counterpart, so it cannot simply be negated.
  const std::pair<Duration, const char*> cases[] = {
      {0s, "0.00ns"},         {999ns, "999.00ns"}, {1500ms, "1.50s"}, {-90s, "-1.50min"},
      {1min - 1ns, "60.00s"}, {1min, "1.00min"},   {36h, "1.50d"},    {Duration::min(), "-106751.99d"}};
  for (const auto& [duration, text] : cases) EXPECT_EQ(ToStringSafe(duration), text);
}

TEST(Stopwatch, AddsUpOnlyTheTimeItRuns) {
  const auto clock = std::make_shared<ManualClock>();
  Stopwatch watch = Stopwatch::StartNew(clock);
  clock->Advance(10ms);
  // The refused start leaves the measurement as it was: 10 ms before the stop and 20 ms after it
  // make 30, without the hour between.
  EXPECT_THAT([&] { watch.Start(); }, FailsWith<PreconditionException>("This stopwatch is already running."));
  watch.Stop();
  clock->Advance(1h);
  watch.Start();
  clock->Advance(20ms);
  EXPECT_EQ(watch.ToString(), "30.00ms");

  EXPECT_EQ(watch.Reset().Elapsed(), 0s);
  // Reset leaves the stopwatch stopped, so another stop is refused.
  EXPECT_THAT([&] { watch.Stop(); }, FailsWith<PreconditionException>("This stopwatch is already stopped."));
}

TEST(SystemClock, SleepsItsTimeUnlessStopped) {
  const Stopwatch watch = Stopwatch::StartNew();
  EXPECT_TRUE(Clock::System()->SleepFor(1ms, {}));
  EXPECT_GE(watch.Elapsed(), 1ms);

  // The end of the scope requests the stop and joins the thread, which ends the sleep with false.
  // Adding the longest duration to the current time must not overflow, or the sleep would return
  // true at once.
  const std::jthread sleeper(
      [](std::stop_token stop) { EXPECT_FALSE(Clock::System()->SleepFor(Duration::max(), stop)); });
}

TEST(DateTime, ReadsAndWritesIso8601) {
  // A missing offset stays missing. Fractions lose their trailing zeros and are cut after seven
  // digits; rounding the last case up would leave year 9999.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-02-29", "2024-02-29T00:00:00"},
      {"0001-01-01T00:00:00", "0001-01-01T00:00:00"},
      {"2024-03-10T10:20Z", "2024-03-10T10:20:00Z"},
      {"2024-03-10T10:20:30.1200-0330", "2024-03-10T10:20:30.12-03:30"},
      {"9999-12-31T23:59:59.999999999+01", "9999-12-31T23:59:59.9999999+01:00"}};
  for (const auto& [text, written] : cases) EXPECT_EQ(ToStringSafe(DateTime::TryParse(text)), written);
  // Among these are a leap day in a common year, an offset on a bare date, hour 24, a point
  // without digits and an offset of 15 hours.
  for (const char* text : {"", "2023-02-29", "0000-01-01", "2024-1-1", "2024-01-01Z", "2024-01-01T24:00",
                           "2024-01-01T10:00:00.", "2024-01-01T10:00+15", "2024-01-01T10:00Zx"}) {
    EXPECT_FALSE(DateTime::TryParse(text)) << text;
  }
}

TEST(DateTime, ComparesInUtc) {
  const DateTime noon = DateTime::FromUtc(ManualClock::kStart + 12h);
  // 14:00 at +02:00 is 12:00 in UTC, and a time without an offset counts as UTC. 11:00 at -02:00
  // is 13:00, which is later than noon.
  EXPECT_EQ(DateTime::TryParse("2024-01-01T14:00+02:00"), noon);
  EXPECT_EQ(DateTime::TryParse("2024-01-01T12:00"), noon);
  EXPECT_GT(DateTime::TryParse("2024-01-01T11:00-02:00"), noon);
}

}  // namespace
}  // namespace quandrel
