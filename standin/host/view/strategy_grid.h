#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/solve/node_result.h"
#include "host/view/terminal.h"

namespace quandrel::host {

/// How an action is drawn: in its colour, or where there is none with its glyph.
struct Ink {
  fmt::rgb Colour;
  std::string_view Glyph;

  std::string Bar(const Terminal& terminal, int length) const;
};

/// Blue folds, green checks and calls, and reds that darken with the bet.
std::vector<Ink> InksOf(std::span<const Action> actions);

/// The 13 x 13 starters, each a bar that is divided among the actions as the hand plays them. In colour, a starter is
/// the dimmer the less of it gets here.
std::string StrategyGrid(const Terminal& terminal, const NodeResult& result, std::span<const Ink> inks);

}  // namespace quandrel::host
