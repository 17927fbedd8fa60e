/*
 * Looks up members of parsed JSON, and writes values and shortened strings as text. Absent members
 * come back as a shared static null or empty array, so lookups can be chained without checks.
 * Other results refer into the parent, which must outlive them. Both writers go through `Written`
 * and differ only in their format for doubles.
 */
#include "host/json.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace quandrel::host {

const Json& Member(const Json& parent, std::string_view name) {
  static const Json absent;
  const Json* member = parent.is_object() ? parent.get_object().if_contains(name) : nullptr;
  return member ? *member : absent;
}

bool EqualsIgnoringCase(std::string_view one, std::string_view other) {
  return one.size() == other.size() && strncasecmp(one.data(), other.data(), one.size()) == 0;
}

// Walks the members in order, so of names that differ only in case the first wins.
const Json& Find(const Json& parent, std::string_view name) {
  static const Json absent;
  if (!parent.is_object()) return absent;
  for (const auto& [key, value] : parent.get_object()) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return absent;
}

// Null reads like an absent member, as ""; a value of another type raises.
std::string Text(const Json& parent, std::string_view name) {
  const Json& member = Member(parent, name);
  return member.is_null() ? "" : std::string(member.as_string());
}

const boost::json::array& List(const Json& parent, std::string_view name) {
  static const boost::json::array absent;
  const Json& member = Member(parent, name);
  return member.is_null() ? absent : member.as_array();
}

double Number(const Json& value) {
  return value.is_number() ? value.to_number<double>() : std::numeric_limits<double>::quiet_NaN();
}

namespace {

/// With each finite number in `number_format`.
std::string Written(const Json& value, fmt::format_string<double> number_format) {
  if (value.is_double()) {
    // JSON has no way to write NaN or infinity.
    return std::isfinite(value.get_double()) ? fmt::format(number_format, value.get_double()) : "null";
  }
  // Integers are written here with all their digits; only doubles are rounded by the format.
  if (value.is_primitive()) return serialize(value);

  std::vector<std::string> items;
  if (value.is_array()) {
    for (const Json& item : value.get_array()) items.push_back(Written(item, number_format));
    return fmt::format("[{}]", fmt::join(items, ","));
  }
  for (const auto& [name, item] : value.get_object()) {
    items.push_back(serialize(Json(name)) + ":" + Written(item, number_format));
  }
  return fmt::format("{{{}}}", fmt::join(items, ","));
}

}  // namespace

std::string ToText(const Json& value) { return Written(value, "{:.9g}"); }

// "{}" gives the shortest text that reads back as the same double.
std::string ToExactText(const Json& value) { return Written(value, "{}"); }

std::optional<Excerpt> ExcerptOf(std::string_view text) {
  constexpr size_t kLongest = 64, kShown = 40;
  const auto is_continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  const auto characters = static_cast<size_t>(std::ranges::count_if(text, [&](char c) { return !is_continuation(c); }));
  if (characters <= kLongest) return std::nullopt;
  // Counts bytes, unlike the limit of 64 characters, which also ensures that `text[end]` exists.
  // With three-byte characters, byte 40 is inside one, so the cut moves back to 39 and keeps 13
  // characters.
  size_t end = kShown;
  while (end > 0 && is_continuation(text[end])) --end;  // A character is never cut inside its bytes.
  return Excerpt{text.substr(0, end), characters};
}

std::string QuotedExcerpt(std::string_view text) {
  const std::optional<Excerpt> excerpt = ExcerptOf(text);
  if (!excerpt) return ToText(Json(text));
  // Serialized so that quotes and control characters in the excerpt are escaped.
  std::string start = serialize(Json(excerpt->Start));
  start.pop_back();  // Its closing quote, which comes after the ellipsis.
  return fmt::format("{}…\" ({} characters)", start, excerpt->Characters);
}

}  // namespace quandrel::host
