/*
 * Turns lists of numbers into run-length text and back. `Format` trims zeros at the end and joins
 * equal neighbours, while reading takes two steps: `ParseRuns` checks the items and their total,
 * and `Expand` then builds the values.
 */
#include "domain/task/number_list.h"

#include <algorithm>
#include <cstdint>

#include <fmt/core.h>

#include "utilities/failure.h"
#include "utilities/text/number_text.h"

namespace quandrel::number_list {
namespace {

constexpr int kDecimals = 6;

// Counts up to the last value that is not 0: [5, 0, 3, 0, 0] gives 3, so zeros in the middle stay.
size_t SizeWithoutTrailingZeros(std::span<const double> values) {
  return values.rend() - std::find_if(values.rbegin(), values.rend(), [](double value) { return value != 0; });
}

Run ParseRun(std::string_view item) {
  const size_t star = item.find('*');
  // Without a star the whole item is the number. "50*2" gives the value 50 and the count 2; a
  // count of 0 is accepted and adds no values.
  const std::optional<double> value = ParseDouble(item.substr(0, star));
  if (!value) throw ArgumentException(fmt::format("Could not parse a number from the list item '{}'", item));
  if (star == std::string_view::npos) return {*value};
  const std::optional<int> count = ParseInteger<int>(item.substr(star + 1));
  if (!count || *count < 0)
    throw ArgumentException(fmt::format("Could not parse a count from the list item '{}'", item));
  return {*value, *count};
}

}  // namespace

std::string Format(std::span<const double> values) {
  std::vector<std::pair<std::string, int>> runs;
  for (const double value : values.first(SizeWithoutTrailingZeros(values))) {
    std::string number = FormatDecimals(value, 0, kDecimals);
    // Runs are compared by their rounded text, so 33.33333331 and 33.33333332 share one.
    if (runs.empty() || runs.back().first != number) runs.emplace_back(std::move(number), 0);
    ++runs.back().second;
  }
  std::string text;
  for (const auto& [number, count] : runs) {
    text.append(text.empty() ? "" : ";").append(number);
    if (count > 1) text += fmt::format("*{}", count);
  }
  return text;
}

std::vector<Run> ParseRuns(std::string_view text) {
  std::vector<Run> runs;
  if (text.empty()) return runs;
  // Wide enough for a total near the limit plus one more count of any `int` size, and the check
  // after each item stops it from growing further.
  int64_t total = 0;
  for (const std::string_view item : Split(text, ";")) {
    total += runs.emplace_back(ParseRun(item)).Count;
    if (total > kMaxCount) throw ArgumentException(fmt::format("A number list holds at most {} values", kMaxCount));
  }
  return runs;
}

// Does not check the total itself, so the runs should come from `ParseRuns`. "5;0*3" expands to
// [5].
std::vector<double> Expand(std::span<const Run> runs) {
  std::vector<double> values;
  for (const Run& run : runs) values.insert(values.end(), run.Count, run.Value);
  values.resize(SizeWithoutTrailingZeros(values));
  return values;
}

}  // namespace quandrel::number_list
