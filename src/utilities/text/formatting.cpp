#include "utilities/text/formatting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "utilities/text/number_text.h"

namespace quandrel {
namespace {

/// One more decimal for each bound that the magnitude stays below.
int ExtraDecimals(double magnitude, std::initializer_list<double> bounds) {
  return static_cast<int>(std::ranges::count_if(bounds, [&](double bound) { return magnitude < bound; }));
}

}  // namespace

std::string ToSizeString(uint64_t bytes) {
  constexpr std::array kUnits = {"b", "Kb", "Mb", "Gb", "Tb", "Pb"};
  auto size = static_cast<double>(bytes);
  size_t unit = 0;
  for (; size >= 1024 && unit + 1 < kUnits.size(); ++unit) size /= 1024;
  return FormatDecimals(size, 0, 3) + kUnits[unit];
}

std::string ToMoneyString(double amount) {
  if (std::isnan(amount)) return "NaN";
  return FormatDecimals(amount, 3, 3 + ExtraDecimals(std::abs(amount), {1e-1, 1e-2, 1e-3, 1e-4, 1e-5})) + "$";
}

std::string ToPercentString(double fraction) {
  if (std::isnan(fraction)) return "NaN";
  const double distance = std::min(std::abs(fraction), 1 - std::abs(fraction));
  return FormatDecimals(fraction * 100, 0, 2 + ExtraDecimals(distance, {1e-4, 1e-5, 1e-6})) + "%";
}

}  // namespace quandrel
