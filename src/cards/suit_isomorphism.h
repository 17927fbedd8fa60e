#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cards/suit_mapper.h"

namespace quandrel {

/// The swaps of two suits that leave something unchanged: bit i for `kSuitPairs[i]`. The default has none.
class SuitIsomorphism {
 public:
  /// All suits are interchangeable.
  static const SuitIsomorphism Full;

  constexpr SuitIsomorphism() = default;
  constexpr explicit SuitIsomorphism(uint8_t value) : value_(value) {}

  /// The swaps for which `keeps(SuitMapper)` holds.
  template <class Predicate>
  static SuitIsomorphism Where(Predicate keeps) {
    uint8_t swaps = 0;
    for (const auto [a, b] : kSuitPairs) {
      if (const SuitMapper swap = SuitMapper::Swap(a, b); keeps(swap)) swaps |= swap.Value();
    }
    return SuitIsomorphism(swaps);
  }

  static SuitIsomorphism Of(CardsSet cards);

  /// The swaps that turn the set of pockets into itself. `PocketsRange::Symmetry` minds their weights as well.
  static SuitIsomorphism OfAll(std::span<const Pocket> pockets);

  constexpr uint8_t Value() const { return value_; }
  constexpr bool IsEmpty() const { return value_ == 0; }

  /// Whether it is transitive: with a~b and b~c it has a~c.
  bool IsValid() const;

  /// From the last of `kSuitPairs` to the first.
  std::vector<SuitPair> Pairs() const;

  /// The groups of interchangeable suits, then each other suit alone.
  std::vector<std::vector<Suit>> Groups() const;

  /// The swaps that leave both things unchanged.
  constexpr SuitIsomorphism operator&(SuitIsomorphism other) const { return SuitIsomorphism(value_ & other.value_); }

  /// The groups: "cd|h|s".
  std::string ToString() const;

  bool operator==(const SuitIsomorphism&) const = default;
  friend constexpr size_t hash_value(SuitIsomorphism isomorphism) { return isomorphism.value_; }

 private:
  uint8_t value_ = 0;
};

inline constexpr SuitIsomorphism SuitIsomorphism::Full{(1 << kSuitPairCount) - 1};

}  // namespace quandrel
