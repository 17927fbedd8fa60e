#include "api/exports/native_text.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <utf8.h>

#include "utilities/preconditions.h"
#include "utilities/text/strings.h"

namespace quandrel {

std::optional<std::string> ReadText(const char16_t* text) {
  if (!text) return std::nullopt;
  try {
    return utf8::utf16to8(std::u16string_view(text));
  } catch (const utf8::exception&) {
    throw ArgumentException("A text is not well-formed UTF-16");
  }
}

Guid ReadId(const char16_t* text) { return Guid::Parse(Preconditions::NotNull(ReadText(text), "input")); }

Guid ReadOptionalId(const char16_t* text) { return text ? ReadId(text) : Guid(); }

SolverMode ReadMode(const char16_t* text) {
  const std::string name = ReadText(text).value_or("");
  return name.empty() ? SolverMode::Performance : SolverModeNames::TryParse(name).value_or(SolverMode::Accurate);
}

std::optional<DateTime> ReadDate(const char16_t* text) {
  const std::optional<std::string> date = ReadText(text);
  if (!date) return std::nullopt;
  if (const auto moment = DateTime::TryParse(Trim(*date))) return moment;
  throw ArgumentException("Could not parse an ISO 8601 time from " + *date);
}

char16_t* CopyToHost(std::string_view text) {
  // Most replies are ASCII, which is valid and takes a unit a byte.
  const bool ascii = std::ranges::all_of(text, [](char c) { return (c & 0x80) == 0; });
  const std::string replaced = ascii || utf8::is_valid(text) ? std::string() : utf8::replace_invalid(text);
  const std::string_view valid = replaced.empty() ? text : replaced;
  // Written straight into the host's buffer, which is sized first: a reply may be large.
  const size_t units = ascii ? valid.size()
                             : std::ranges::count_if(valid, [](char c) { return (c & 0xC0) != 0x80; }) +
                                   std::ranges::count_if(valid, [](char c) { return (c & 0xF8) == 0xF0; });
  auto* copy = static_cast<char16_t*>(std::malloc((units + 1) * sizeof(char16_t)));
  if (!copy) throw std::bad_alloc();
  char16_t* to = copy;
  // A run of ASCII, which most of a reply is, takes a unit a byte; only the rest is decoded.
  for (auto at = valid.begin(); at != valid.end();) {
    const auto wide = std::find_if(at, valid.end(), [](char c) { return (c & 0x80) != 0; });
    to = std::copy(at, wide, to);
    at = std::find_if(wide, valid.end(), [](char c) { return (c & 0x80) == 0; });
    to = utf8::unchecked::utf8to16(wide, at, to);
  }
  *to = u'\0';
  return copy;
}

}  // namespace quandrel
