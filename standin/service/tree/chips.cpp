#include "service/tree/chips.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quandrel {

double TidyChips(double amount) {
  if (amount == std::floor(amount)) return amount;
  std::array<char, 32> text;
  const char* end = std::to_chars(text.data(), text.data() + text.size(), amount, std::chars_format::general, 12).ptr;
  std::from_chars(text.data(), end, amount);
  return amount;
}

double RoundBet(double amount) {
  double scale = 1;
  while (amount * scale < 100) scale *= 10;
  return std::round(TidyChips(amount * scale)) / scale;
}

}  // namespace quandrel
