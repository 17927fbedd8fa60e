#include "utilities/time/date_time.h"

#include <fmt/core.h>

#include "utilities/text/strings.h"

namespace quandrel {
namespace {

using namespace std::chrono;

/// Takes the fields of a text from left to right, and remembers whether one was malformed.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}

  bool Accept(char c) {
    if (!rest_.starts_with(c)) return false;
    rest_.remove_prefix(1);
    return true;
  }

  void Expect(char c) { valid_ &= Accept(c); }

  int Number(int digits, int max) {
    int value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + Digit();
    valid_ &= value <= max;
    return value;
  }

  /// Decimals of a second; those below a tick are dropped.
  DateTime::Ticks Fraction() {
    DateTime::Ticks unit = seconds(1), sum{};
    do {
      sum += (unit /= 10) * Digit();
    } while (AtDigit());
    return sum;
  }

  bool AtDigit() const { return !rest_.empty() && IsDigit(rest_.front()); }
  bool Succeeded() const { return valid_ && rest_.empty(); }

 private:
  int Digit() {
    valid_ &= AtDigit();
    if (!AtDigit()) return 0;
    const int digit = rest_.front() - '0';
    rest_.remove_prefix(1);
    return digit;
  }

  std::string_view rest_;
  bool valid_ = true;
};

year_month_day ReadDate(FieldReader& reader) {
  const year y(reader.Number(4, 9999));
  reader.Expect('-');
  const month m(reader.Number(2, 12));
  reader.Expect('-');
  return y / m / reader.Number(2, 31);
}

DateTime::Ticks ReadTimeOfDay(FieldReader& reader) {
  DateTime::Ticks time = hours(reader.Number(2, 23));
  reader.Expect(':');
  time += minutes(reader.Number(2, 59));
  if (!reader.Accept(':')) return time;
  time += seconds(reader.Number(2, 59));
  return reader.Accept('.') ? time + reader.Fraction() : time;
}

std::optional<minutes> ReadOffset(FieldReader& reader) {
  if (reader.Accept('Z')) return minutes(0);
  const bool behind = reader.Accept('-');
  if (!behind && !reader.Accept('+')) return std::nullopt;
  minutes offset = hours(reader.Number(2, 14));
  if (reader.Accept(':') || reader.AtDigit()) offset += minutes(reader.Number(2, 59));
  return behind ? -offset : offset;
}

std::string FormatOffset(minutes offset) {
  if (offset == minutes(0)) return "Z";
  const auto size = abs(offset).count();
  return fmt::format("{}{:02}:{:02}", offset < minutes(0) ? '-' : '+', size / 60, size % 60);
}

}  // namespace

std::optional<DateTime> DateTime::TryParse(std::string_view text) {
  FieldReader reader(text);
  const year_month_day date = ReadDate(reader);
  const bool has_time = reader.Accept('T');
  const Ticks time = has_time ? ReadTimeOfDay(reader) : Ticks();
  const std::optional<minutes> offset = has_time ? ReadOffset(reader) : std::nullopt;
  if (!reader.Succeeded() || !date.ok() || date.year() < year(1)) return std::nullopt;
  return DateTime(sys_days(date) + time - offset.value_or(minutes(0)), offset);
}

std::string DateTime::ToString() const {
  const TimePoint local = utc_ + offset_.value_or(minutes(0));
  const year_month_day date(floor<days>(local));
  const hh_mm_ss time(local - floor<days>(local));
  std::string text =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                  time.minutes().count(), time.seconds().count(), time.subseconds().count());
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return offset_ ? text + FormatOffset(*offset_) : text;
}

}  // namespace quandrel
