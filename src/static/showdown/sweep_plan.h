#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "static/showdown/pocket_cards.h"
#include "utilities/record.h"

namespace quandrel {

/// Where a pocket's showdown value falls in the opponent's ascending list.
struct Power {
  uint16_t Win = 0;  ///< The opponent's pockets before this one lose.
  uint16_t Tie = 0;  ///< Those from this one on win.

  bool operator==(const Power&) const = default;
  BOOST_DESCRIBE_CLASS(Power, (), (Win, Tie), (), ())
};

/// How one hero's leaves are evaluated on a board.
///
/// A sweep up the villain's list keeps running sums of the reach: one in all and one for each card group. A pocket of
/// the hero reads them as they stood at its two bounds and at the end. How the two lists interleave differs on every
/// board and defeats branch prediction, so it is worked out here once: a sum that will be read stays in its slot, and
/// the next addition goes to a new one. Slot 0 holds zero.
struct SweepPlan {
  /// Slot `To` becomes slot `From` plus the reach of the villain's `Pocket`.
  struct Addition {
    uint16_t Pocket = 0;
    uint16_t From = 0;
    uint16_t To = 0;
  };

  /// Step i adds pocket i to the total. Its two other additions are not that pocket's own: neighbours in the list tend
  /// to share a card, and each would wait for the one before, so the card groups take turns instead.
  struct Step {
    uint16_t Total = 0;
    Addition ByCard[2];
  };

  /// What the additions of a step count for.
  struct Counts {
    float Total = 0;
    float ByCard[2] = {};
  };

  struct Sums {
    uint16_t Total = 0;
    uint16_t First = 0;
    uint16_t Second = 0;
  };

  struct Reading {
    Sums Beaten;
    Sums NotWinning;
    Sums All;
    int16_t Sibling = -1;
  };

  /// Without powers, the plan serves only folds.
  static SweepPlan Create(const CardRemoval& cards, std::span<const Power> powers = {});

  std::vector<Step> Steps;
  std::vector<Counts> StepCounts;  ///< Empty when every pocket stands only for itself.
  std::vector<Reading> Readings;   ///< One for each pocket of the hero, padded like a row with readings of zero.
};

}  // namespace quandrel
