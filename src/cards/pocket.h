#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cards/cards_set.h"
#include "cards/hand_cards.h"

namespace quandrel {

inline constexpr int kPocketCount = 1326;
inline constexpr int kHandClassCount = 169;

enum class HandClassType : uint8_t { Suited, Offsuit, Pair };

/// The pockets that differ only in their suits: "AKs", "AKo" or "AA". Classes are ordered by `Index`.
class HandClass {
 public:
  /// The first class, AA.
  constexpr HandClass() = default;

  /// The class of exactly this text.
  static std::optional<HandClass> TryParse(std::string_view text);

  /// The place in `Deck::HandClasses`.
  constexpr int Index() const { return index_; }
  constexpr Rank High() const { return high_; }
  constexpr Rank Low() const { return low_; }
  constexpr HandClassType Type() const { return type_; }

  /// The class's slice of `Deck::Pockets`.
  std::span<const Pocket> Pockets() const;

  std::string Text() const;
  std::string ToString() const { return Text(); }

  auto operator<=>(const HandClass&) const = default;
  friend constexpr size_t hash_value(HandClass hand_class) { return hand_class.index_; }

 private:
  friend class PocketTables;

  constexpr HandClass(int index, Rank high, Rank low, HandClassType type)
      : index_(static_cast<uint8_t>(index)), high_(high), low_(low), type_(type) {}

  uint8_t index_ = 0;
  Rank high_ = Rank::Ace;
  Rank low_ = Rank::Ace;
  HandClassType type_ = HandClassType::Pair;
};

/// A player's two cards, in four bytes. Pockets are ordered by `Index`, which suits an array of `kPocketCount` entries
/// in place of a map.
class Pocket {
 public:
  /// The first pocket, AcAd.
  constexpr Pocket() = default;

  /// The place in `Deck::Pockets`.
  constexpr int Index() const { return index_; }

  /// The card of the higher rank; in a pair, of the lower suit.
  constexpr Card Card1() const { return card1_; }
  constexpr Card Card2() const { return card2_; }

  constexpr CardsSet Cards() const { return CardsSet::FromCard(card1_) | card2_; }
  constexpr quandrel::HandCards HandCards() const {
    return {Cards(), HandCards::RankWeight(card1_.Rank()) + HandCards::RankWeight(card2_.Rank())};
  }

  quandrel::HandClass HandClass() const;
  constexpr int SuitCode() const { return ToIndex(card1_.Suit()) * kSuitCount + ToIndex(card2_.Suit()); }

  constexpr bool Contains(Card card) const { return card == card1_ || card == card2_; }

  /// Whether the two share no card.
  constexpr bool Compatible(Pocket other) const { return !Contains(other.card1_) && !Contains(other.card2_); }

  std::string Text() const { return card1_.Text() + card2_.Text(); }
  std::string ReversedText() const { return card2_.Text() + card1_.Text(); }
  std::string ToString() const { return Text(); }

  auto operator<=>(const Pocket&) const = default;
  friend constexpr size_t hash_value(Pocket pocket) { return pocket.index_; }

 private:
  friend class PocketTables;

  constexpr Pocket(int index, Card card1, Card card2)
      : index_(static_cast<uint16_t>(index)), card1_(card1), card2_(card2) {}

  uint16_t index_ = 0;
  Card card1_{Rank::Ace, Suit::Clubs};
  Card card2_{Rank::Ace, Suit::Diamonds};
};

constexpr bool CardsSet::Compatible(Pocket pocket) const { return Compatible(pocket.Cards()); }

// Saved solutions are laid out in these orders, so they must never change.
namespace Deck {

/// By falling sum of ranks; within a sum the suited classes, the pair, the offsuit classes: AA, AKs, AKo, AQs, KK, ...
extern const std::array<HandClass, kHandClassCount> HandClasses;

/// Class by class: AcAd, AcAh, ..., 2h2s.
extern const std::array<Pocket, kPocketCount> Pockets;

}  // namespace Deck

// Cards that make no pocket are a `KeyNotFoundException` in each of these.
namespace PokerPockets {

/// The pocket of two cards in either order.
Pocket GetPocket(Card a, Card b);
Pocket GetPocket(CardsSet cards);

/// Reads "AcKd", "KdAc" or "Kd Ac", as `CardsSet::Parse` does.
Pocket ParsePocket(std::string_view text);

}  // namespace PokerPockets
}  // namespace quandrel
