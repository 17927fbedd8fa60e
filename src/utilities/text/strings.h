#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Letter case and white space follow ASCII here, never the locale: that belongs to the host.
namespace quandrel {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

std::string_view Trim(std::string_view text);

/// The UTF-8 text less the byte order mark that it may start with.
std::string_view WithoutByteOrderMark(std::string_view text);

/// The UTF-8 text of one UTF-16 unit. A surrogate, which is only half of a character, gives U+FFFD.
std::string ToUtf8(char16_t unit);

/// The UTF-16 unit that is all of the UTF-8 text; none for any other text.
std::optional<char16_t> ParseUtf16Unit(std::string_view text);

/// Reads "true" or "false" in any letter case, with optional white space.
std::optional<bool> ParseBool(std::string_view text);

/// The fields between any of the separators, empty ones included.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators);

/// Puts the indent before each line and drops the empty lines. Without an indent the text stays as it is.
std::string IndentLines(std::string_view text, std::string_view indent);

}  // namespace quandrel
