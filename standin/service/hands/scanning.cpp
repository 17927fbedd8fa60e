#include "service/hands/scanning.h"

#include <cmath>

#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

constexpr std::string_view kCurrencySigns[] = {"$", "€", "£", "¥", "₹"};
constexpr double kMaxAmount = 1e12;

/// Each comma must have three digits behind it: "0,25" is a decimal comma, and would be read as 25.
bool HasOnlyThousandsCommas(std::string_view number) {
  const std::vector<std::string_view> groups = Split(Before(number, "."), ",");
  for (size_t i = 1; i < groups.size(); ++i) {
    if (groups[i].size() != 3) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string_view> NonBlankLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::string_view line : Split(text, "\r\n")) {
    // Files that were joined have a mark each, so it may start any line.
    if (line = Trim(WithoutByteOrderMark(line)); !line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string_view After(std::string_view text, std::string_view marker) {
  const size_t at = text.find(marker);
  return at == std::string_view::npos ? std::string_view() : text.substr(at + marker.size());
}

std::string_view Before(std::string_view text, std::string_view delimiters) {
  return text.substr(0, text.find_first_of(delimiters));
}

std::optional<Cents> LeadingAmount(std::string_view text) {
  text = Trim(text);
  for (const std::string_view sign : kCurrencySigns) {
    if (text.starts_with(sign)) text.remove_prefix(sign.size());
  }
  text = text.substr(0, text.find_first_not_of("0123456789.,"));
  if (text.ends_with(',')) text.remove_suffix(1);
  const std::optional<double> amount = ParseDouble(text);
  if (!amount || *amount > kMaxAmount || !HasOnlyThousandsCommas(text)) return std::nullopt;
  return std::llround(*amount * 100);
}

}  // namespace quandrel
