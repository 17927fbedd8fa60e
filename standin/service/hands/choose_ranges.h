#pragma once

#include "domain/api/choose_ranges.h"

namespace quandrel {

/// Plays the chain of bets through and gives the two players who see the flop their rule-of-thumb ranges.
///
/// Players are numbered in the order in which they act before the flop. Each bet is what the player whose turn it is
/// has in front afterwards, without the ante; less than the bet faced is a fold. Raises a `Failure` unless the chain
/// is a whole round of betting that leaves two players.
ChooseRangesApi::Result ChooseRanges(const ChooseRangesApi::Input& input);

/// The result as the library reads it, with each action as a letter; `ToJson` gives the form that the host gets.
Json ToServiceJson(const ChooseRangesApi::Result& result);

}  // namespace quandrel
