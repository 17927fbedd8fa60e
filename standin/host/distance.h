#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quandrel::host {

/// The smallest number of letters to change, add or drop, in any letter case.
inline size_t Distance(std::string_view one, std::string_view other) {
  std::vector<size_t> row(other.size() + 1);
  for (size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= one.size(); ++i) {
    size_t diagonal = std::exchange(row[0], i);
    for (size_t j = 1; j <= other.size(); ++j) {
      const bool is_same = std::tolower(static_cast<unsigned char>(one[i - 1])) ==
                           std::tolower(static_cast<unsigned char>(other[j - 1]));
      diagonal = std::exchange(row[j], std::min({row[j] + 1, row[j - 1] + 1, diagonal + (is_same ? 0 : 1)}));
    }
  }
  return row.back();
}

/// A known word, and how far another is from it.
struct Near {
  std::string Name;
  size_t Distance = 0;
};

/// The known word nearest to `word`, the first of those as near, if one is within `farthest` changes of it.
template <class Names>
std::optional<Near> Nearest(std::string_view word, const Names& known, size_t farthest) {
  std::optional<Near> nearest;
  for (const auto& name : known) {
    const size_t distance = Distance(word, name);
    if (distance <= farthest && (!nearest || distance < nearest->Distance)) nearest = Near{std::string(name), distance};
  }
  return nearest;
}

/// The known word nearest to a word of the command line, if one is near enough to be meant.
template <class Names>
std::optional<Near> NearestMeant(std::string_view word, const Names& known) {
  // Half the letters, so that two swapped letters of a short word are still near.
  return Nearest(word, known, std::max<size_t>(word.size() / 2, 1));
}

}  // namespace quandrel::host
