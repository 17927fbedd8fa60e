#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The compact text of a list of prizes: "100;50*2;30" is 100, 50, 50, 30. Zeros at the end of a list do not count.
namespace quandrel::number_list {

inline constexpr int kMaxCount = 1'000'000;

/// One item of the text.
struct Run {
  double Value = 0;
  int Count = 1;
};

/// Rounds to six decimals; values that round alike join one run.
std::string Format(std::span<const double> values);

/// Raises `ArgumentException` for a malformed item, and when the runs add up to more than `kMaxCount` values.
std::vector<Run> ParseRuns(std::string_view text);

std::vector<double> Expand(std::span<const Run> runs);

}  // namespace quandrel::number_list
