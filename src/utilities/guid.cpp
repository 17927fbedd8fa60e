/*
 * Creates, reads and prints 128-bit identifiers. Reading strips the optional decoration down to 32
 * characters, then converts them two at a time into bytes.
 */
#include "utilities/guid.h"

#include <charconv>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "utilities/failure.h"
#include "utilities/text/strings.h"

namespace quandrel {

Guid Guid::New() { return {boost::uuids::random_generator()()}; }

// Boost's own reader accepts trailing text, and reports by exception.
std::optional<Guid> Guid::TryParse(std::string_view text) {
  text = Trim(text);
  if (text.size() == 38 && ((text[0] == '{' && text[37] == '}') || (text[0] == '(' && text[37] == ')'))) {
    text = text.substr(1, 36);
  }
  std::string digits(text);
  // Hyphens are dropped only when all four stand in their places. A fifth one elsewhere would
  // leave 31 characters, which the length check refuses.
  if (text.size() == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-')
    std::erase(digits, '-');
  if (digits.size() != 32) return std::nullopt;

  Guid guid;
  const char* next = digits.data();
  for (uint8_t& byte : guid.Value) {
    // Both characters must be consumed: "7g" stops after one and is rejected.
    if (std::from_chars(next, next + 2, byte, 16).ptr != next + 2) return std::nullopt;
    next += 2;
  }
  return guid;
}

Guid Guid::Parse(std::string_view text) {
  if (const auto guid = TryParse(text)) return *guid;
  throw ArgumentException("Unrecognized Guid format.");
}

std::string Guid::ToString() const { return to_string(Value); }

}  // namespace quandrel
