#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quandrel {

/// A moment between the years 1 and 9999 in steps of 100 ns, with the zone in which it was written. Moments compare
/// in UTC, and one without a zone counts as UTC. The default is the earliest one.
class DateTime {
 public:
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  using TimePoint = std::chrono::sys_time<Ticks>;

  DateTime() = default;

  template <class Duration>
  static DateTime FromUtc(std::chrono::sys_time<Duration> utc) {
    return {std::chrono::floor<Ticks>(utc), std::chrono::minutes(0)};
  }

  /// Reads ISO 8601: a date, optionally with a time, then optionally with "Z" or an offset.
  static std::optional<DateTime> TryParse(std::string_view text);

  TimePoint Utc() const { return utc_; }

  /// ISO 8601 in the moment's own zone, with as many decimals as are not zero.
  std::string ToString() const;

  bool operator==(const DateTime& other) const { return utc_ == other.utc_; }
  std::strong_ordering operator<=>(const DateTime& other) const { return utc_ <=> other.utc_; }
  friend size_t hash_value(const DateTime& moment) { return moment.utc_.time_since_epoch().count(); }

 private:
  DateTime(TimePoint utc, std::optional<std::chrono::minutes> offset) : utc_(utc), offset_(offset) {}

  TimePoint utc_ = std::chrono::sys_days(std::chrono::year(1) / 1 / 1);
  std::optional<std::chrono::minutes> offset_;
};

}  // namespace quandrel
