#pragma once

#include <algorithm>
#include <compare>
#include <iterator>

namespace quandrel {

/// Orders the shorter collection first, and two of one size by their first difference. A container's own `<=>` looks
/// at the items first.
template <class Collection>
std::weak_ordering CompareCollections(const Collection& a, const Collection& b) {
  if (std::size(a) != std::size(b)) return std::size(a) <=> std::size(b);
  return std::lexicographical_compare_three_way(std::begin(a), std::end(a), std::begin(b), std::end(b),
                                                std::weak_order);
}

}  // namespace quandrel
