#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

#include "utilities/failure.h"
#include "utilities/text/to_string.h"

/// Runs a guard of `Preconditions` with the source text of `value` as its expression: `QD_GUARD(AtMost, Ante, 10)`.
#define QD_GUARD(guard, value, ...) ::quandrel::Preconditions::guard((value)__VA_OPT__(, ) __VA_ARGS__, #value)

/// A guard returns the checked value or raises `PreconditionException` with what failed and the checked `expression`.
/// NaN passes every bound; `Finite` refuses it.
namespace quandrel::Preconditions {

[[noreturn]] void ThrowFailure(std::string_view message, std::string_view expression);

template <class... Texts>
[[noreturn]] void FailWith(std::string_view expression, const Texts&... message) {
  ThrowFailure((ToStringSafe(message) + ...), expression);
}

inline void IsTrue(bool condition, std::string_view expression) {
  if (!condition) ThrowFailure("", expression);
}

inline void IsFalse(bool condition, std::string_view expression) { IsTrue(!condition, expression); }

/// Returns the value within: a reference for an lvalue, a copy for a temporary.
template <class T>
decltype(auto) NotNull(T&& value, std::string_view expression) {
  if (!value) ThrowFailure("value is null", expression);
  if constexpr (std::is_lvalue_reference_v<T> || std::is_pointer_v<T>) {
    return *value;
  } else {
    return std::remove_cvref_t<decltype(*value)>(*std::forward<T>(value));
  }
}

template <Nullable T>
void IsNull(const T& value, std::string_view expression) {
  if (value) FailWith(expression, value, " != null");
}

template <class T>
T Equal(T value, const std::type_identity_t<T>& expected, std::string_view expression) {
  if (value != expected) FailWith(expression, value, " <> ", expected);
  return value;
}

/// NaN equals NaN here.
double ApproximatelyEqual(double value, double expected, double epsilon, std::string_view expression);

template <class T>
T NotEqual(T value, const std::type_identity_t<T>& forbidden, std::string_view expression) {
  if (value == forbidden) FailWith(expression, value, " not allowed");
  return value;
}

template <class T>
T AtLeast(T value, std::type_identity_t<T> bound, std::string_view expression) {
  if (value < bound) FailWith(expression, value, " < ", bound);
  return value;
}

template <class T>
T AtMost(T value, std::type_identity_t<T> bound, std::string_view expression) {
  if (value > bound) FailWith(expression, value, " > ", bound);
  return value;
}

template <class T>
T LessThan(T value, std::type_identity_t<T> bound, std::string_view expression) {
  if (value >= bound) FailWith(expression, value, " >= ", bound);
  return value;
}

template <class T>
T Positive(T value, std::string_view expression) {
  if (value <= 0) FailWith(expression, value, " <= 0");
  return value;
}

template <class T>
T NonNegative(T value, std::string_view expression) {
  return AtLeast(value, 0, expression);
}

/// Both bounds are allowed.
template <class T>
T InRange(T value, std::type_identity_t<T> min, std::type_identity_t<T> max, std::string_view expression) {
  return AtMost(AtLeast(value, min, expression), max, expression);
}

template <std::floating_point T>
T Finite(T value, std::string_view expression) {
  if (!std::isfinite(value)) FailWith(expression, value, " is not finite");
  return value;
}

/// `matches` takes an item and its index. `items` may be optional, and must then be present.
template <class Items, class Predicate>
void AllMatch(const Items& items, Predicate matches, std::string_view expression) {
  if constexpr (Nullable<Items>) {
    if (!items) ThrowFailure("<<null>> doesn't match", expression);
    AllMatch(*items, matches, expression);
  } else {
    int index = 0;
    for (const auto& item : items) {
      if (!matches(item, index)) {
        FailWith(expression, "Not all match predicate [", index, "]. ", item, " doesn't match: ", items);
      }
      ++index;
    }
  }
}

}  // namespace quandrel::Preconditions
