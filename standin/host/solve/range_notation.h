#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The range notation as the library reads it: items apart by commas, semicolons or spaces, each a word of its
// vocabulary with a weight or a label in front or a fraction behind.
namespace quandrel::host {

/// The first item that the library does not know, where it stops reading.
struct UnknownItem {
  std::string Item;
  size_t Read = 0;  ///< The items before it.
  size_t Left = 0;  ///< The items that are dropped with it, itself included.
};

/// None when the library reads the whole text.
std::optional<UnknownItem> FindUnknownItem(std::string_view range);

}  // namespace quandrel::host
