#include "utilities/text/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/core.h>

namespace quandrel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string NameOfNonFinite(double value) { return std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity"; }

/// Writes significant digits, the first of which counts 10^exponent, without an exponent.
std::string PlaceDecimalPoint(std::string digits, int exponent) {
  if (exponent < 0) return "0." + std::string(-exponent - 1, '0') + digits;
  const size_t whole = exponent + 1;
  return digits.size() > whole ? digits.insert(whole, ".") : digits.append(whole - digits.size(), '0');
}

template <std::floating_point T>
std::string FormatShortest(T value) {
  if (!std::isfinite(value)) return NameOfNonFinite(value);
  std::array<char, 32> buffer;
  const char* end = std::to_chars(buffer.begin(), buffer.end(), std::abs(value), std::chars_format::scientific).ptr;
  const std::string_view scientific(buffer.data(), end);
  const size_t mark = scientific.find('e');
  const int exponent = *ParseInteger<int>(scientific.substr(mark + 1));
  const std::string sign = std::signbit(value) ? "-" : "";

  std::string digits(scientific.substr(0, mark));
  if (exponent >= 15 || exponent < -4) return fmt::format("{}{}E{}", sign, digits, scientific.substr(mark + 1));
  std::erase(digits, '.');
  return sign + PlaceDecimalPoint(std::move(digits), exponent);
}

/// Whether a well-formed number that no double can hold is too large rather than too small.
bool Overflows(std::string_view number) {
  const size_t mark = std::min(number.find_first_of("eE"), number.size());
  const auto point = static_cast<int64_t>(std::min(number.find('.'), mark));
  const auto first_digit = static_cast<int64_t>(number.find_first_of("123456789"));
  if (mark == number.size()) return point > first_digit;
  const std::optional<int> exponent = ParseInteger<int>(number.substr(mark + 1));
  return exponent ? point - first_digit + *exponent > 0 : number[mark + 1] != '-';
}

std::optional<double> ParseMagnitude(std::string_view text) {
  if (EqualsIgnoreCase(text, "NaN")) return std::numeric_limits<double>::quiet_NaN();
  if (EqualsIgnoreCase(text, "Infinity")) return kInfinity;
  if (text.empty() || !(IsDigit(text[0]) || text[0] == '.')) return std::nullopt;

  const size_t whole = std::min(text.find_first_not_of("0123456789,"), text.size());
  std::string number(text.substr(0, whole));
  std::erase(number, ',');
  number += text.substr(whole);

  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::invalid_argument || end != number.data() + number.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return Overflows(number) ? kInfinity : 0;
  return value;
}

}  // namespace

std::string FormatNumber(double value) { return FormatShortest(value); }
std::string FormatNumber(float value) { return FormatShortest(value); }

std::string FormatDecimals(double value, int min_decimals, int max_decimals) {
  if (!std::isfinite(value)) return NameOfNonFinite(value);
  std::string text = fmt::format("{:.{}f}", value, max_decimals);
  for (int decimals = max_decimals; decimals > min_decimals && text.ends_with('0'); --decimals) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::optional<double> ParseDouble(std::string_view text) {
  text = Trim(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const std::optional<double> magnitude = ParseMagnitude(text);
  return magnitude && negative ? -*magnitude : magnitude;
}

}  // namespace quandrel
