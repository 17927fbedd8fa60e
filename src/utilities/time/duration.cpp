/*
 * Converts between spans and text through one table of units, searched by name when parsing and by
 * size when formatting.
 */
#include "utilities/time/duration.h"

#include <algorithm>
#include <array>

#include "utilities/failure.h"

namespace quandrel {
namespace {

using namespace std::chrono_literals;

struct TimeUnit {
  std::string_view Name;
  Duration Size;
};

// Largest first, since `BestUnit` takes the first that fits.
constexpr std::array<TimeUnit, 7> kUnits = {
    {{"d", 24h}, {"h", 1h}, {"min", 1min}, {"s", 1s}, {"ms", 1ms}, {"us", 1us}, {"ns", 1ns}}};

const TimeUnit& BestUnit(Duration duration) {
  const auto fits = [&](const TimeUnit& unit) { return duration / unit.Size != 0; };
  // The search stops short of "ns", so zero, which fits no unit, still gets "ns" as the end of the
  // range.
  return *std::find_if(kUnits.begin(), kUnits.end() - 1, fits);
}

}  // namespace

Duration ParseDuration(std::string_view text) {
  if (text.empty() || text == "0") return {};
  const size_t digits = std::ranges::find_if_not(text, IsDigit) - text.begin();
  const auto count = ParseInteger<Duration::rep>(text.substr(0, digits));
  const auto unit = std::ranges::find(kUnits, text.substr(digits), &TimeUnit::Name);
  if (!count || unit == kUnits.end()) throw InvalidOperationException("Failed to parse " + std::string(text));
  // Compared before multiplying, which could overflow: at most 106751 whole days fit in 64 bits of
  // nanoseconds, so "200000d" gives the maximum.
  return *count > Duration::max() / unit->Size ? Duration::max() : *count * unit->Size;
}

std::string FormatDuration(Duration duration) {
  const TimeUnit& unit = BestUnit(duration);
  const double count = static_cast<double>(duration.count()) / static_cast<double>(unit.Size.count());
  return FormatDecimals(count, 2, 2).append(unit.Name);
}

}  // namespace quandrel
