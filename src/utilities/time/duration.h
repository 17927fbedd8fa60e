#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "utilities/text/to_string.h"

namespace quandrel {

using Duration = std::chrono::nanoseconds;

/// Reads a whole count directly followed by "ns", "us", "ms", "s", "min", "h" or "d"; "" and "0" are zero. A span too
/// long to hold reads as the longest one.
Duration ParseDuration(std::string_view text);

/// Two decimals in the largest unit that fits: "1.50s", "-1.50min", "0.00ns".
std::string FormatDuration(Duration duration);

template <class Rep, class Period>
struct TextForm<std::chrono::duration<Rep, Period>> {
  static std::string Of(Duration duration) { return FormatDuration(duration); }
};

}  // namespace quandrel
