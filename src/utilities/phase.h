#pragma once

#include <array>
#include <string>

#include "utilities/enum_names.h"
#include "utilities/failure.h"

namespace quandrel {

/// The street of a hand. `Finished` follows a showdown or a fold.
enum class Phase { Preflop, Flop, Turn, River, Finished };
BOOST_DESCRIBE_ENUM(Phase, Preflop, Flop, Turn, River, Finished)

inline constexpr std::array kPostflopPhases = {Phase::Flop, Phase::Turn, Phase::River};

/// `Finished` keeps the river's board.
constexpr int CommunityCardsCount(Phase phase) {
  constexpr std::array kCounts = {0, 3, 4, 5, 5};
  const auto index = static_cast<size_t>(phase);
  if (index >= kCounts.size()) {
    throw ArgumentException("phase: " + std::to_string(static_cast<int>(phase)) + " is out of range");
  }
  return kCounts[index];
}

/// The phase's place in `kPostflopPhases`.
constexpr int PostflopIndex(Phase phase) {
  if (phase < Phase::Flop || phase > Phase::River)
    throw UnmatchedValueException(std::to_string(static_cast<int>(phase)));
  return static_cast<int>(phase) - static_cast<int>(Phase::Flop);
}

}  // namespace quandrel
