#pragma once

#include <string>

namespace quandrel {

/// An action of a rule or of a modification: "60%", "2.5x", "300" or "allin".
struct BetSize {
  enum class Kind { PotPercent, Multiple, Chips, Allin };

  Kind Unit = Kind::Allin;
  double Number = 0;  ///< Positive and finite, except for an all-in.
  std::string Text;

  /// Raises `ArgumentException`, naming the text, for anything else.
  static BetSize Parse(const std::string& text);
};

}  // namespace quandrel
