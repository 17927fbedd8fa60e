#pragma once

#include <cstdint>
#include <span>

namespace quandrel {

/// What card removal needs to know of a listed pocket. Cards that the suit symmetry exchanges form one card group,
/// which has the id of one of them.
struct PocketCards {
  uint8_t FirstGroup = 0;
  uint8_t SecondGroup = 0;
  uint8_t FirstCount = 0;   ///< How many of the pockets that this one stands for hold its first card.
  uint8_t SecondCount = 0;  ///< Likewise, but 0 when both cards are of one group.
  uint8_t Weight = 0;       ///< How many pockets this one stands for.
  int16_t Sibling = -1;     ///< The same pocket in the opponent's list.
};

/// The reach that a pocket can meet is all of it, less that of the pockets with either of its cards, plus that of its
/// sibling, which was taken away twice.
struct CardRemoval {
  std::span<const PocketCards> Hero;
  std::span<const PocketCards> Villain;
  bool IsCounted = false;  ///< Whether a pocket may stand for more than itself.
};

}  // namespace quandrel
