#include "service/tree/bet_size.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "utilities/failure.h"

namespace quandrel {

BetSize BetSize::Parse(const std::string& text) {
  if (text == "allin") return {Kind::Allin, 0, text};

  const char* const end = text.data() + text.size();
  double number = 0;
  const std::string_view suffix(std::from_chars(text.data(), end, number, std::chars_format::fixed).ptr, end);
  if (number > 0 && std::isfinite(number)) {
    if (suffix == "%") return {Kind::PotPercent, number, text};
    if (suffix == "x") return {Kind::Multiple, number, text};
    if (suffix.empty()) return {Kind::Chips, number, text};
  }
  throw ArgumentException("The action \"" + text + "\" is no bet size such as 60%, 2.5x, 300 or allin");
}

}  // namespace quandrel
