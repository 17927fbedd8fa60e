#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "cards/suit_isomorphism.h"

namespace quandrel {

/// Picks canonical suits for dealt cards, so that deals which differ only by a symmetry come out the same:
///
///     const Pocket canonical = SuitCanonicalizer(symmetry).FixCards(pocket.Cards()).Resolve().Map(pocket);
///
/// Suits that are fixed earlier get the lower suits of their group.
class SuitCanonicalizer {
 public:
  explicit SuitCanonicalizer(SuitIsomorphism symmetry = SuitIsomorphism::Full);

  /// The suits of one call stay interchangeable among themselves.
  SuitCanonicalizer& FixSuits(std::initializer_list<Suit> suits);

  /// Fixes the suits of each rank, from the ace down.
  SuitCanonicalizer& FixCards(CardsSet cards);

  /// Gives every suit that is still free its lowest candidate.
  SuitMapper Resolve();

 private:
  using SuitBits = uint8_t;  ///< Bit s for the suit of index s.

  void Fix(SuitBits suits);
  void Narrow(SuitBits suits, SuitBits candidates);

  std::array<SuitBits, kSuitCount> candidates_{};  ///< What each suit may still become.
};

}  // namespace quandrel
