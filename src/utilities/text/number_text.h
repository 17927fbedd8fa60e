#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "utilities/text/strings.h"

namespace quandrel {

/// The shortest text that reads back as the same value: "0.1", "3", "1E+15", "1E-05", "NaN", "-Infinity".
/// Stored keys are made of these texts, so they must never change.
std::string FormatNumber(double value);
std::string FormatNumber(float value);

/// The value with `min_decimals` to `max_decimals` decimals; trailing zeros beyond the minimum are dropped.
std::string FormatDecimals(double value, int min_decimals, int max_decimals);

/// Reads a number with optional white space, sign, thousands commas, decimal point and exponent, or a named value of
/// `FormatNumber`. A magnitude beyond the type's range reads as an infinity.
std::optional<double> ParseDouble(std::string_view text);

/// Reads a whole number in the range of `T`, with optional white space and sign.
template <std::integral T>
std::optional<T> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (text.size() > 1 && text[0] == '+' && IsDigit(text[1])) text.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace quandrel
