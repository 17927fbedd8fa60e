#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/json.hpp>

namespace quandrel::host {

using Json = boost::json::value;

/// Null where the member is absent, or `parent` is no object.
const Json& Member(const Json& parent, std::string_view name);

bool EqualsIgnoringCase(std::string_view one, std::string_view other);

/// The first member of that name in any letter case, as the library finds members; null where there is none.
const Json& Find(const Json& parent, std::string_view name);

/// Empty where the member is absent.
std::string Text(const Json& parent, std::string_view name);
const boost::json::array& List(const Json& parent, std::string_view name);

/// NaN for anything but a number, such as the library's "NaN".
double Number(const Json& value);
inline double Number(const Json& parent, std::string_view name) { return Number(Member(parent, name)); }

/// The hundredths of a whole that a percentage counts.
inline constexpr double kPercent = 100;

/// On one line, with numbers as people write them and null for NaN.
std::string ToText(const Json& value);

/// On one line, with each number's shortest form that reads back as the same number.
std::string ToExactText(const Json& value);

/// A long text's start, its first 40 bytes or fewer but never cut inside a character, and its length in characters;
/// none for a text of 64 characters or fewer, which a message shows whole.
struct Excerpt {
  std::string_view Start;
  size_t Characters = 0;
};
std::optional<Excerpt> ExcerptOf(std::string_view text);

/// A text of the user's in JSON quotes, such as "K♦", or for a long one its start and its length, such as
/// "AsAhAd,AsAhAc,…" (13999 characters), so that a message stays a line.
std::string QuotedExcerpt(std::string_view text);

}  // namespace quandrel::host
