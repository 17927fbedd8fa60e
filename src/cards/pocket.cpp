/*
 * Fixes the numbering of the 169 hand classes and 1326 pockets at compile time and answers lookups
 * from it. One pass appends each class together with its pockets, so a class's pockets form one
 * contiguous slice, and fills the maps from pocket to class and from two cards to pocket on the
 * way. The `Deck` arrays are copies of these tables. Class texts are looked up in a token table
 * built on first use.
 */
#include "cards/pocket.h"

#include <algorithm>

#include "cards/suit_pair.h"
#include "utilities/failure.h"
#include "utilities/token_table.h"

namespace quandrel {

/// Numbers the hand classes and the pockets, at compile time.
class PocketTables {
 public:
  constexpr PocketTables() {
    // `first` rises within a sum, so `AddClass` meets the suited classes, then the pair, then the
    // offsuit ones. Sum 22 gives AQs (10 + 12), KK (11 + 11) and AQo (12 + 10), at indexes 3 to 5.
    for (int sum = 2 * ToIndex(Rank::Ace); sum >= 0; --sum) {
      for (const Rank first : Deck::Ranks) {
        const int second = sum - ToIndex(first);
        if (second >= 0 && second < kRankCount) AddClass(first, Deck::Ranks[second]);
      }
    }
  }

  std::array<HandClass, kHandClassCount> Classes{};
  std::array<Pocket, kPocketCount> Pockets{};
  std::array<uint16_t, kHandClassCount + 1> ClassStarts{};  ///< The index of each class's first pocket, then the end.
  std::array<uint8_t, kPocketCount> ClassOfPocket{};
  std::array<std::array<uint16_t, kCardCount>, kCardCount> PocketOfCards{};  ///< By the cards' ids, in either order.

 private:
  constexpr void AddClass(Rank first, Rank second) {
    using enum HandClassType;
    const Rank high = std::max(first, second), low = std::min(first, second);
    const HandClassType type = first < second ? Suited : first > second ? Offsuit : Pair;
    Classes[class_count_] = {class_count_, high, low, type};
    if (type == Suited) {
      for (const Suit suit : Deck::Suits) AddPocket({high, suit}, {low, suit});
    } else {
      for (const auto [a, b] : kSuitPairs) {
        AddPocket({high, a}, {low, b});
        // Swapping the suits of a pair would number the same two cards twice; an offsuit class
        // needs both ways for its 12 pockets.
        if (type == Offsuit) AddPocket({high, b}, {low, a});
      }
    }
    // One class's end is the next one's start: AA, AKs and AKo have 6, 4 and 12 pockets, so the
    // starts run 0, 6, 10, 22. The count may rise only after the pockets are added, because
    // `AddPocket` stores it as their class.
    ClassStarts[++class_count_] = pocket_count_;
  }

  constexpr void AddPocket(Card card1, Card card2) {
    Pockets[pocket_count_] = {pocket_count_, card1, card2};
    ClassOfPocket[pocket_count_] = class_count_;
    PocketOfCards[card1.Id()][card2.Id()] = pocket_count_;
    PocketOfCards[card2.Id()][card1.Id()] = pocket_count_;
    ++pocket_count_;
  }

  uint8_t class_count_ = 0;
  uint16_t pocket_count_ = 0;
};

namespace {

constexpr PocketTables kTables;

TokenTable<HandClass> MakeHandClassTokens() {
  TokenTable<HandClass> tokens;
  for (const HandClass hand_class : Deck::HandClasses) tokens.Add(hand_class.Text(), hand_class);
  return tokens;
}

}  // namespace

constexpr std::array<HandClass, kHandClassCount> Deck::HandClasses = kTables.Classes;
constexpr std::array<Pocket, kPocketCount> Deck::Pockets = kTables.Pockets;

std::optional<HandClass> HandClass::TryParse(std::string_view text) {
  static const auto& tokens = *new TokenTable<HandClass>(MakeHandClassTokens());
  const HandClass* found = tokens.Find(text);
  return found ? std::optional(*found) : std::nullopt;
}

std::span<const Pocket> HandClass::Pockets() const {
  const auto first = Deck::Pockets.begin();
  return {first + kTables.ClassStarts[index_], first + kTables.ClassStarts[index_ + 1]};
}

std::string HandClass::Text() const {
  std::string text = {ToChar(high_), ToChar(low_)};
  if (type_ != HandClassType::Pair) text += type_ == HandClassType::Suited ? 's' : 'o';
  return text;
}

HandClass Pocket::HandClass() const { return Deck::HandClasses[kTables.ClassOfPocket[index_]]; }

Pocket PokerPockets::GetPocket(Card a, Card b) {
  // The table's diagonal is never filled and holds 0, the index of AcAd, so equal cards must stop
  // here.
  if (a == b) throw KeyNotFoundException(a.Text() + b.Text());
  return Deck::Pockets[kTables.PocketOfCards[a.Id()][b.Id()]];
}

Pocket PokerPockets::GetPocket(CardsSet cards) {
  if (cards.Count() != 2) throw KeyNotFoundException(std::to_string(cards.Mask()));
  return GetPocket(*cards.begin(), *++cards.begin());
}

Pocket PokerPockets::ParsePocket(std::string_view text) { return GetPocket(CardsSet::Parse(text)); }

}  // namespace quandrel
