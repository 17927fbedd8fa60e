#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utilities/enum_names.h"

namespace quandrel {

enum class Suit : uint8_t { Clubs, Diamonds, Hearts, Spades };
BOOST_DESCRIBE_ENUM(Suit, Clubs, Diamonds, Hearts, Spades)

enum class Rank : uint8_t { Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King, Ace };
BOOST_DESCRIBE_ENUM(Rank, Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King, Ace)

inline constexpr int kSuitCount = 4;
inline constexpr int kRankCount = 13;
inline constexpr int kCardCount = kSuitCount * kRankCount;

inline constexpr std::string_view kSuitChars = "cdhs";
inline constexpr std::string_view kRankChars = "23456789TJQKA";

constexpr int ToIndex(Suit suit) { return static_cast<int>(suit); }
constexpr int ToIndex(Rank rank) { return static_cast<int>(rank); }

constexpr char ToChar(Suit suit) { return suit <= Suit::Spades ? kSuitChars[ToIndex(suit)] : '?'; }
constexpr char ToChar(Rank rank) { return rank <= Rank::Ace ? kRankChars[ToIndex(rank)] : '?'; }

/// One of the 52 cards, in a byte. Cards are ordered by `Id`.
class Card {
 public:
  /// The first card of the deck, Ac.
  constexpr Card() = default;
  constexpr Card(quandrel::Rank rank, quandrel::Suit suit)
      : id_(static_cast<uint8_t>((kRankCount - 1 - ToIndex(rank)) * kSuitCount + ToIndex(suit))) {}

  /// The card of exactly this text, such as "Td".
  static constexpr std::optional<Card> TryParse(std::string_view text) {
    if (text.size() != 2) return std::nullopt;
    const size_t rank = kRankChars.find(text[0]);
    const size_t suit = kSuitChars.find(text[1]);
    if (rank == text.npos || suit == text.npos) return std::nullopt;
    return Card(static_cast<quandrel::Rank>(rank), static_cast<quandrel::Suit>(suit));
  }

  constexpr quandrel::Rank Rank() const { return static_cast<quandrel::Rank>(kRankCount - 1 - id_ / kSuitCount); }
  constexpr quandrel::Suit Suit() const { return static_cast<quandrel::Suit>(id_ % kSuitCount); }

  /// The place in deck order: Ac = 0, Ad = 1, ..., 2s = 51.
  constexpr int Id() const { return id_; }

  /// The place in a `CardsSet`: 2c = 0, 3c = 1, ..., As = 51.
  constexpr int Bit() const { return ToIndex(Suit()) * kRankCount + ToIndex(Rank()); }
  constexpr uint64_t Mask() const { return uint64_t{1} << Bit(); }

  std::string Text() const { return {ToChar(Rank()), ToChar(Suit())}; }
  std::string ToString() const { return Text(); }

  auto operator<=>(const Card&) const = default;
  friend constexpr size_t hash_value(Card card) { return card.id_; }

 private:
  uint8_t id_ = 0;
};

/// The fixed tables of the deck. Those of pockets and hand classes are in pocket.h.
namespace Deck {

inline constexpr auto Suits = EnumNameMap<Suit>::Values;
inline constexpr auto Ranks = EnumNameMap<Rank>::Values;

inline constexpr auto CardsByBit = [] {
  std::array<Card, kCardCount> cards;
  for (int bit = 0; bit < kCardCount; ++bit) cards[bit] = Card(Ranks[bit % kRankCount], Suits[bit / kRankCount]);
  return cards;
}();

/// Deck order, in which runouts are dealt.
inline constexpr auto CardsById = [] {
  std::array<Card, kCardCount> cards;
  for (const Card card : CardsByBit) cards[card.Id()] = card;
  return cards;
}();

}  // namespace Deck
}  // namespace quandrel
