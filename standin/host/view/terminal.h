#pragma once

#include <string>
#include <string_view>

#include <fmt/color.h>

namespace quandrel::host {

/// What the standard output can show.
struct Terminal {
  bool IsLive = false;  ///< A line can be written over.
  bool HasColour = false;
  int Width = 80;

  static Terminal Detect();

  std::string Paint(fmt::text_style style, std::string_view text) const {
    return HasColour ? fmt::format(style, "{}", text) : std::string(text);
  }
  std::string Bold(std::string_view text) const { return Paint(fmt::emphasis::bold, text); }
  std::string Faint(std::string_view text) const { return Paint(fmt::emphasis::faint, text); }

  /// "Ah Kd", or the faces of a four-colour deck.
  std::string Cards(std::string_view cards) const;
};

}  // namespace quandrel::host
