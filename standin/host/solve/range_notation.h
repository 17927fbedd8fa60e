#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The range notation as the library reads it: items apart by commas, semicolons or spaces, each a word of its
// vocabulary with a weight or a label in front or a fraction behind.
namespace quandrel::host {

/// The first item that the library does not know, where it stops reading.
struct UnknownItem {
  std::string Item;
  size_t Read = 0;  ///< The items before it.
  size_t Left = 0;  ///< The items that are dropped with it, itself included.
};

/// An item that the library reads with a label, the text before its colon.
struct LabelledItem {
  std::string Item;
  std::string Label;
  std::string Token;                    ///< What follows the label.
  std::optional<std::string> Weighted;  ///< The item with a weight where the label looks like one, such as "50:AKs".
};

/// What the library makes of a range text, beyond the pockets that it reads.
struct RangeReading {
  std::optional<UnknownItem> Unknown;          ///< None when the library reads the whole text.
  std::vector<LabelledItem> WeightLikeLabels;  ///< Such as "50%:AKs" or "5O:AKs", which stand at full weight.
  std::optional<LabelledItem> SecondLabel;     ///< The first item under another label than the first item's.
  /// Items that give a weight above 100 % or below 0, which the library takes as it stands, such as "150:AA".
  std::vector<std::string> WeightsOutOfBounds;
};

RangeReading ReadRange(std::string_view range);

/// Whether the library reads `pocket`, such as "AhKd", in the range with a weight other than 0.
bool HasPocket(std::string_view range, std::string_view pocket);

}  // namespace quandrel::host
