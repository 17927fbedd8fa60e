#pragma once

#include <string_view>
#include <vector>

#include "service/hands/hand.h"

namespace quandrel {

/// The non-blank lines of one hand, from its "Hand #123:" line on.
using HandLines = std::vector<std::string_view>;

/// Cuts the text into hands; what precedes the first one is dropped.
std::vector<HandLines> SplitHands(std::string_view text);

std::string_view HandIdOf(const HandLines& lines);

/// Raises `ArgumentException` for another game than no-limit hold'em, and for a hand that does not add up.
Hand ReadHand(const HandLines& lines);

}  // namespace quandrel
