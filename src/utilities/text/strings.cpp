#include "utilities/text/strings.h"

#include <algorithm>
#include <iterator>

#include <utf8.h>

namespace quandrel {

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ToLower(c);
  return lower;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ToLower(x) == ToLower(y); });
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.substr(text.starts_with(kMark) ? kMark.size() : 0);
}

std::string ToUtf8(char16_t unit) {
  constexpr char32_t kReplacement = 0xFFFD;
  const bool is_surrogate = unit >= 0xD800 && unit <= 0xDFFF;
  std::string text;
  utf8::append(is_surrogate ? kReplacement : char32_t{unit}, std::back_inserter(text));
  return text;
}

std::optional<char16_t> ParseUtf16Unit(std::string_view text) {
  if (text.empty() || !utf8::is_valid(text.begin(), text.end())) return std::nullopt;
  auto next = text.begin();
  const char32_t code = utf8::next(next, text.end());
  if (next != text.end() || code > 0xFFFF) return std::nullopt;
  return static_cast<char16_t>(code);
}

std::optional<bool> ParseBool(std::string_view text) {
  if (EqualsIgnoreCase(Trim(text), "true")) return true;
  if (EqualsIgnoreCase(Trim(text), "false")) return false;
  return std::nullopt;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> fields;
  for (size_t end; (end = text.find_first_of(separators)) != std::string_view::npos; text.remove_prefix(end + 1)) {
    fields.push_back(text.substr(0, end));
  }
  fields.push_back(text);
  return fields;
}

std::string IndentLines(std::string_view text, std::string_view indent) {
  if (indent.empty()) return std::string(text);
  std::string indented;
  for (const std::string_view line : Split(text, "\r\n")) {
    if (line.empty()) continue;
    if (!indented.empty()) indented += '\n';
    indented.append(indent).append(line);
  }
  return indented;
}

}  // namespace quandrel
