#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "static/content/content_set.h"
#include "static/showdown/confrontation_evs.h"
#include "utilities/record.h"

// The vector kernels that turn the villain's reach at many leaves into the hero's values there. Each leaf's sums are
// made in pocket order, so every processor gives the same bits.
namespace quandrel {

/// One leaf: the row of the villain's reach, the row of the hero's values, and the payoffs.
struct LeafInstruction {
  int Source = 0;
  int Target = 0;
  ConfrontationEvs Evs;
};

struct Leaves {
  std::span<const LeafInstruction> Instructions;
  const ContentSet& Reach;  ///< Rows of the villain's range size.
  ContentSet& Values;       ///< Rows of the hero's range size.
};

/// What card removal needs to know of a listed pocket. Cards that the suit symmetry exchanges form one card group.
struct PocketCards {
  uint8_t FirstGroup = 0;
  uint8_t SecondGroup = 0;
  uint8_t FirstCount = 1;   ///< How many of the pockets that this one stands for hold its first card.
  uint8_t SecondCount = 1;  ///< Likewise, but 0 when both cards are of one group.
  uint8_t Weight = 1;       ///< How many pockets this one stands for.
  int16_t Sibling = -1;     ///< The same pocket in the opponent's list.
};

struct CardRemoval {
  std::span<const PocketCards> Hero;
  std::span<const PocketCards> Villain;
  bool IsCounted = false;  ///< Whether any pocket stands for more than itself.
};

/// Where a pocket's showdown value falls in the opponent's ascending list.
struct Power {
  uint16_t Win = 0;  ///< The opponent's pockets before this one lose.
  uint16_t Tie = 0;  ///< Those from this one on win.

  bool operator==(const Power&) const = default;
  BOOST_DESCRIBE_CLASS(Power, (), (Win, Tie), (), ())
};

/// A signed number of runouts for each pocket of the hero and of the villain.
class RunoutMatrix {
 public:
  RunoutMatrix(int hero_size, int villain_size)
      : villain_size_(villain_size), counts_(static_cast<size_t>(PaddedSize(hero_size)) * villain_size) {}

  int16_t& At(int hero, int villain) { return counts_[IndexOf(hero, villain)]; }
  const int16_t& At(int hero, int villain) const { return counts_[IndexOf(hero, villain)]; }

 private:
  // In panels of one cache line of the hero's values, which a product reads front to back.
  size_t IndexOf(size_t hero, size_t villain) const {
    return (hero / kRowAlignment * villain_size_ + villain) * kRowAlignment + hero % kRowAlignment;
  }

  size_t villain_size_;
  std::vector<int16_t> counts_;
};

/// Sets each value to `runouts` × `TieEv` × the reach of the pockets that share no card with the hero's.
void EvaluateFolds(const Leaves& leaves, const CardRemoval& cards, float runouts);

/// Sets each value to the payoffs of a showdown on a full board, summed over the pockets that share no card with it.
void EvaluateRiverShowdowns(const Leaves& leaves, const CardRemoval& cards, std::span<const Power> powers);

/// Adds to each value the leaf's `payoff` × the product of the matrix and the reach.
void AddMatrixProducts(const Leaves& leaves, const RunoutMatrix& matrix, float ConfrontationEvs::*payoff);

}  // namespace quandrel
