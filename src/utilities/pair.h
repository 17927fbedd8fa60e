/*
 * Holds two values of one type, addressed by field or by `Owner`, and builds, maps, compares and
 * prints them. The order is IP before OOP throughout, in construction from a span as well as in
 * output. `Select` and `MakePair` deduce the element type from what the callable returns.
 */
#pragma once

#include <compare>
#include <span>
#include <string>
#include <type_traits>

#include "utilities/owner.h"
#include "utilities/preconditions.h"
#include "utilities/record.h"
#include "utilities/text/multiline.h"

namespace quandrel {

/// One value for each position. To visit both, loop over `kOwners`.
template <class T>
struct Pair {
  T IP{};
  T OOP{};

  static Pair FromValues(std::span<const T> values) {
    // The span's length is known only at run time, so it is checked before both elements are read.
    Preconditions::Equal(values.size(), 2, "values.Length");
    return {values[0], values[1]};
  }

  T& operator[](Owner owner) { return owner == Owner::IP ? IP : OOP; }
  const T& operator[](Owner owner) const { return owner == Owner::IP ? IP : OOP; }

  template <class Map>
  auto Select(Map map) const {
    // Braces fix the evaluation order, so `map` runs for IP first.
    return Pair<std::decay_t<decltype(map(IP))>>{map(IP), map(OOP)};
  }

  std::string ToString() const { return ToStringHelper("").AddNamed("IP", IP).AddNamed("OOP", OOP).ToString(); }

  /// Each position's name, then its value unless that is absent.
  std::string ToStringMultilined(std::string_view indent) const {
    std::string text;
    for (const Owner owner : kOwners) {
      text += ToStringLine(owner, indent);
      if constexpr (Nullable<T>) {
        if (!(*this)[owner]) continue;
      }
      text += quandrel::ToStringMultilined((*this)[owner], std::string(indent) + "  ");
    }
    return text;
  }

  bool operator==(const Pair&) const = default;
  // IP decides and OOP only breaks ties: (1, 9) sorts before (2, 0).
  auto operator<=>(const Pair&) const = default;
  BOOST_DESCRIBE_CLASS(Pair, (), (IP, OOP), (), ())
};

/// Calls `make(owner)` for IP, then for OOP.
template <class Make>
auto MakePair(Make make) {
  return Pair<std::decay_t<decltype(make(Owner::IP))>>{make(Owner::IP), make(Owner::OOP)};
}

}  // namespace quandrel
