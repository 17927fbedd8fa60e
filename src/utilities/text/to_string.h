#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "utilities/enum_names.h"
#include "utilities/record.h"
#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"
#include "utilities/text/type_name.h"

namespace quandrel {

/// An optional or a pointer. A C string is a text instead.
template <class T>
concept Nullable = !std::is_convertible_v<T, std::string_view> && requires(const T& value) {
  *value;
  static_cast<bool>(value);
};

/// The one-line text of any value: its own `ToString()` if it has one; "null" when absent; "True" or "False"; an
/// enumerator's name; "{1,2}" for a sequence; "Type { A = 1, B = 2 }" for a record.
template <class T>
std::string ToStringSafe(const T& value);

/// Specialised with a static `Of(value)` by code that gives a whole family of types another text form.
template <class T>
struct TextForm {};

template <class Range>
std::string JoinToString(const Range& items, std::string_view separator) {
  std::string text;
  bool first = true;
  for (const auto& item : items) text.append(std::exchange(first, false) ? "" : separator).append(ToStringSafe(item));
  return text;
}

template <class Range>
std::string ToStringEnumerable(const Range& items) {
  return "{" + JoinToString(items, ",") + "}";
}

template <class T>
std::string ToStringWeak(const std::weak_ptr<T>& reference) {
  return "WeakReference{" + ToStringSafe(reference.lock()) + "}";
}

/// Builds a hand-written one-line text, "Title{1, Name=2}". Without a title there are no braces either.
class ToStringHelper {
 public:
  explicit ToStringHelper(std::optional<std::string_view> title) : title_(title) {}

  template <class T>
  ToStringHelper& Add(const T& value) {
    return AddEntry(ToStringSafe(value));
  }

  template <Nullable T>
  ToStringHelper& AddIfPresent(const T& value) {
    return value ? Add(*value) : *this;
  }

  template <class T>
  ToStringHelper& AddNamed(std::string_view name, const T& value) {
    return AddEntry(std::string(name) + "=" + ToStringSafe(value));
  }

  std::string ToString() const { return title_ ? *title_ + "{" + entries_ + "}" : entries_; }

 private:
  ToStringHelper& AddEntry(const std::string& entry) {
    entries_.append(std::exchange(empty_, false) ? "" : ", ").append(entry);
    return *this;
  }

  std::optional<std::string> title_;
  std::string entries_;
  bool empty_ = true;
};

/// Builds the record form, "Type { A = 1, B = 2 }", where an absent value is blank and an enumerator is its number.
class RecordText {
 public:
  explicit RecordText(std::string title) : text_(std::move(title) + " {") {}

  /// Starts with the record's type name and listed members; computed ones may follow.
  template <Record T>
  explicit RecordText(const T& record) : RecordText(GetShortTypeName(typeid(T))) {
    ForEachMember(record, [&](std::string_view name, const auto& member) { Add(name, member); });
  }

  template <class T>
  RecordText& Add(std::string_view name, const T& value) {
    text_.append(std::exchange(empty_, false) ? " " : ", ").append(name).append(" = ").append(TextOf(value));
    return *this;
  }

  std::string ToString() const { return text_ + " }"; }

 private:
  template <class T>
  static std::string TextOf(const T& value) {
    if constexpr (Nullable<T>) {
      return value ? TextOf(*value) : "";
    } else if constexpr (std::is_enum_v<T>) {
      return std::to_string(static_cast<int>(value));
    } else {
      return ToStringSafe(value);
    }
  }

  std::string text_;
  bool empty_ = true;
};

template <class T>
std::string ToStringSafe(const T& value) {
  if constexpr (requires { value.ToString(); }) {
    return std::string(value.ToString());
  } else if constexpr (requires { TextForm<T>::Of(value); }) {
    return TextForm<T>::Of(value);
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    return std::string(value);
  } else if constexpr (Nullable<T> && !std::is_array_v<T>) {
    return value ? ToStringSafe(*value) : "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_same_v<T, char16_t>) {
    return ToUtf8(value);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return FormatNumber(value);
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (const auto name = EnumNameMap<T>::NameOf(value)) return std::string(*name);
    }
    return std::to_string(static_cast<int>(value));
  } else if constexpr (Record<T>) {
    // Otherwise a record would print in one of two ways, depending on what a source file includes.
    static_assert(
        !requires { T::PrintsAsJson; }, "include domain/json/dto.h to print this record");
    return RecordText(value).ToString();
  } else if constexpr (requires { value.second; }) {
    return "[" + ToStringSafe(value.first) + ", " + ToStringSafe(value.second) + "]";
  } else {
    return ToStringEnumerable(value);
  }
}

}  // namespace quandrel
