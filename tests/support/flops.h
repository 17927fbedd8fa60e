#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quandrel {

/// The first `count` of all flops, each once, as a batch's text.
inline std::string FirstFlops(size_t count) {
  constexpr std::string_view kRanks = "23456789TJQKA", kSuits = "cdhs";
  const auto card = [&](int index) { return std::string{kRanks[index / 4], kSuits[index % 4]}; };
  std::string text;
  size_t made = 0;
  for (int first = 0; first < 52; ++first) {
    for (int second = first + 1; second < 52; ++second) {
      for (int third = second + 1; third < 52 && made < count; ++third, ++made) {
        text += card(first) + card(second) + card(third) + " ";
      }
    }
  }
  return text;
}

}  // namespace quandrel
