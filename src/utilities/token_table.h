#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "utilities/failure.h"
#include "utilities/text/to_string.h"

namespace quandrel {

/// A fixed vocabulary, looked up by a slice of the input without copying it. Letter case counts.
template <class T>
class TokenTable {
 public:
  /// A text that is already there is an `ArgumentException`.
  const T& Add(const std::string& text, T value) {
    const auto [entry, added] = lookup_.emplace(text, std::move(value));
    if (!added) throw ArgumentException("Duplicate token: " + text);
    return entry->second;
  }

  /// Null for an unknown text. The value stays where it is for as long as the table lives.
  const T* Find(std::string_view text) const {
    const auto found = lookup_.find(text);
    return found == lookup_.end() ? nullptr : &found->second;
  }

  bool Contains(std::string_view text) const { return lookup_.contains(text); }
  size_t Count() const { return lookup_.size(); }

  std::string ToString() const {
    return ToStringHelper("TokenTable").Add(std::to_string(Count()) + " tokens").ToString();
  }

 private:
  struct SliceHash : std::hash<std::string_view> {
    using is_transparent = void;
  };

  std::unordered_map<std::string, T, SliceHash, std::equal_to<>> lookup_;
};

}  // namespace quandrel
