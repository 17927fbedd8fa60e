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
  /// The item as it seems to be meant where it has whole digits behind its colon, which the library reads as no weight:
  /// "AKs:1.0" for "AKs:1", a fraction, or "50:AA" for "AA:50", a percentage.
  std::optional<std::string> Meant;
};

/// An item with a weight, such as "0.5:AA" at 0.005.
struct WeightedItem {
  std::string Item;
  std::string Token;
  double Weight = 0;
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
  /// Items with a percentage of 1 or less before them, which reads like a fraction, such as "0.5:AA" at 0.5 %.
  std::vector<WeightedItem> SmallPercentages;
};

RangeReading ReadRange(std::string_view range);

/// A number as the library reads one in a text: white space, a sign, digits with a point and an exponent, NaN and
/// Infinity in any case, and commas in the whole part, which it drops as thousands separators. None where it reads
/// none.
std::optional<double> ReadNumber(std::string_view text);

/// Whether the library reads `pocket`, such as "AhKd", in the range with a weight other than 0.
bool HasPocket(std::string_view range, std::string_view pocket);

}  // namespace quandrel::host
