#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "domain/json/nullable_list.h"
#include "utilities/preconditions.h"

// The steps from which the conversions and merges of the task's records are made.
namespace quandrel {

/// Gives `member` the value of `fallback` if it has none.
template <class T>
void FillGap(std::optional<T>& member, const std::optional<T>& fallback) {
  if (!member) member = fallback;
}

/// `convert` of the value; absent stays absent.
template <class T, class Convert>
auto ConvertIfPresent(const std::optional<T>& value, Convert convert) {
  using Result = std::optional<std::invoke_result_t<Convert, const T&>>;
  return value ? Result(std::invoke(convert, *value)) : Result();
}

/// `convert` of each item; an absent list is empty. A null item fails the guard, under the list's `name`.
template <class T, class Convert = std::identity>
auto FromNullableList(const NullableList<T>& list, std::string_view name, Convert convert = {}) {
  std::vector<std::decay_t<std::invoke_result_t<Convert, const T&>>> items;
  if (!list) return items;
  for (const std::optional<T>& item : *list) items.push_back(std::invoke(convert, Preconditions::NotNull(item, name)));
  return items;
}

/// `convert` of each item; absent for no items.
template <class T, class Convert = std::identity>
auto ToNullableList(const std::vector<T>& items, Convert convert = {}) {
  NullableList<std::decay_t<std::invoke_result_t<Convert, const T&>>> list;
  if (!items.empty()) list.emplace();
  for (const T& item : items) list->push_back(std::invoke(convert, item));
  return list;
}

}  // namespace quandrel
