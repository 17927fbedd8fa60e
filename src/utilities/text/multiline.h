#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "utilities/text/to_string.h"

namespace quandrel {

/// A value that prints itself over several lines: the indent and a title, then its members two spaces deeper. Every
/// line ends with a line feed.
template <class T>
concept Multilined = requires(const T& value) {
  value.ToStringMultilined(std::string_view());
};

/// A range that is not a text.
template <class T>
concept Sequence = !std::is_convertible_v<T, std::string_view> && requires(const T& items) {
  std::begin(items);
};

template <class T>
std::string ToStringLine(const T& value, std::string_view indent) {
  return std::string(indent) + ToStringSafe(value) + "\n";
}

/// Fills lines of about 80 characters with short items, and gives each block its own lines.
class LineFiller {
 public:
  explicit LineFiller(std::string_view indent) : indent_(indent) {}

  void AddItem(std::string_view item);
  void AddBlock(std::string_view block);
  std::string ToString() const { return column_ > 0 ? text_ + "\n" : text_; }

 private:
  void EndLine();

  std::string indent_;
  std::string text_;
  size_t column_ = 0;  ///< Without the indent.
};

/// The block of a `Multilined` value or of a sequence; nothing for any other value.
template <class T>
std::optional<std::string> TryToStringMultilined(const T& value, std::string_view indent) {
  if constexpr (Multilined<T>) {
    return value.ToStringMultilined(indent);
  } else if constexpr (Sequence<T>) {
    LineFiller lines(indent);
    for (const auto& item : value) {
      const std::optional<std::string> block = TryToStringMultilined(item, indent);
      block ? lines.AddBlock(*block) : lines.AddItem(ToStringSafe(item));
    }
    return lines.ToString();
  } else if constexpr (Nullable<T>) {
    return value ? TryToStringMultilined(*value, indent) : std::nullopt;
  } else {
    return std::nullopt;
  }
}

/// The multi-line text of any value: its block, or else its one-line text as a line.
template <class T>
std::string ToStringMultilined(const T& value, std::string_view indent = "") {
  std::optional<std::string> block = TryToStringMultilined(value, indent);
  return block ? *std::move(block) : ToStringLine(value, indent);
}

/// Builds the block of a `Multilined` type: `MultilineHelper("Rake", indent).Append(Cap, "Cap").ToString()`.
/// The `indent` of a single call moves that member further in.
class MultilineHelper {
 public:
  MultilineHelper(std::string_view title, std::string_view indent) : indent_(indent), text_(indent_) {
    text_.append(title).append("\n");
  }

  /// Adds a block for a `Multilined` value, a line per item for a sequence, nothing for an absent value, else a line.
  template <class T>
  MultilineHelper& Append(const T& value, std::string_view name, std::string_view indent = "") {
    if constexpr (Multilined<T>) {
      return AppendBlock(value.ToStringMultilined(MemberIndent(indent)), name, indent);
    } else if constexpr (Sequence<T>) {
      return AppendEnumerable(value, name, indent);
    } else if constexpr (Nullable<T>) {
      return value ? Append(*value, name, indent) : *this;
    } else {
      return AppendValue(value, name, indent);
    }
  }

  /// Adds one line with the value's one-line text, which is blank for an absent value.
  template <class T>
  MultilineHelper& AppendValue(const T& value, std::string_view name, std::string_view indent = "") {
    if constexpr (Nullable<T> && !std::is_array_v<T>) {
      if (!value) return AppendValue("", name, indent);
    }
    return AppendBlock(ToStringLine(value, MemberIndent(indent)), name, indent);
  }

  template <class Items>
  MultilineHelper& AppendEnumerable(const Items& items, std::string_view name, std::string_view indent = "") {
    if (std::begin(items) == std::end(items)) return AppendValue(std::string(name) + ": <<empty>>", "", indent);
    if (!name.empty()) AppendValue("", name, indent);
    for (const auto& item : items) Append(item, "", std::string(indent) + "  ");
    return *this;
  }

  /// Appends each listed member of the record. Those named in `on_one_line` get their one-line text, not a block.
  template <Record T>
  MultilineHelper& AppendMembers(const T& record, std::initializer_list<std::string_view> on_one_line = {}) {
    ForEachMember(record, [&](std::string_view name, const auto& member) {
      std::ranges::count(on_one_line, name) ? AppendOnOneLine(member, name) : Append(member, name);
    });
    return *this;
  }

  /// Like `AppendValue`, but an absent value gets no line.
  template <class T>
  MultilineHelper& AppendOnOneLine(const T& value, std::string_view name) {
    if constexpr (Nullable<T>) {
      if (!value) return *this;
    }
    return AppendValue(value, name);
  }

  /// Appends the items of an optional list as members without names; nothing for an absent or empty list.
  template <Nullable Items>
  MultilineHelper& AppendItems(const Items& items, std::string_view indent = "") {
    if (items) {
      for (const auto& item : *items) Append(item, "", indent);
    }
    return *this;
  }

  std::string ToString() const { return text_; }

 private:
  std::string MemberIndent(std::string_view indent) const;
  MultilineHelper& AppendBlock(std::string block, std::string_view name, std::string_view indent);

  std::string indent_;
  std::string text_;
};

/// The block of a record: its type name, then its listed members.
template <Record T>
std::string MembersMultilined(const T& record, std::string_view indent) {
  return MultilineHelper(GetShortTypeName(typeid(T)), indent).AppendMembers(record).ToString();
}

}  // namespace quandrel
