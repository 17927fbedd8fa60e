#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <iterator>
#include <type_traits>

namespace quandrel {

/// An item's own order, except that a NaN comes before every number and ties with another NaN. `std::weak_order`
/// would put a positive NaN after every number and a negative one before.
template <class T>
std::weak_ordering CompareItems(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) <=> !std::isnan(b);
  }
  return std::weak_order(a, b);
}

/// Orders the shorter collection first, and two of one size by their first difference. A container's own `<=>` looks
/// at the items first.
template <class Collection>
std::weak_ordering CompareCollections(const Collection& a, const Collection& b) {
  if (std::size(a) != std::size(b)) return std::size(a) <=> std::size(b);
  return std::lexicographical_compare_three_way(std::begin(a), std::end(a), std::begin(b), std::end(b),
                                                [](const auto& x, const auto& y) { return CompareItems(x, y); });
}

}  // namespace quandrel
