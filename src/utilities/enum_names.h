#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

#include <boost/describe/enum.hpp>
#include <boost/describe/enumerators.hpp>

namespace quandrel {

/// An enumeration that travels by name. It lists its enumerators once, with `BOOST_DESCRIBE_ENUM`.
template <class T>
concept NamedEnum = std::is_enum_v<T> && boost::describe::has_describe_enumerators<T>::value;

/// The two-way table between the names and the values of an enumeration.
template <NamedEnum T>
class EnumNameMap {
  static constexpr auto kEntries = []<template <class...> class List, class... Entry>(List<Entry...>) {
    return std::pair(std::array{Entry::value...}, std::array{std::string_view(Entry::name)...});
  }(boost::describe::describe_enumerators<T>());

 public:
  /// In the order in which they are listed.
  static constexpr auto Values = kEntries.first;

  /// The value of exactly this name, letter case included.
  static constexpr std::optional<T> TryParse(std::optional<std::string_view> name) {
    for (size_t i = 0; i < Values.size(); ++i) {
      if (kEntries.second[i] == name) return Values[i];
    }
    return std::nullopt;
  }

  static constexpr std::optional<std::string_view> NameOf(T value) {
    for (size_t i = 0; i < Values.size(); ++i) {
      if (Values[i] == value) return kEntries.second[i];
    }
    return std::nullopt;
  }
};

}  // namespace quandrel
