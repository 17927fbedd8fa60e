/*
 * Pins the fixed tables of hand classes and pockets and checks that lookups lead back to them.
 * Expected texts fix the order, since a position in the table is also the pocket's index. One
 * nested walk then goes from class to pocket and compares parsing, card lookup and compatibility
 * with the same entry.
 */
#include "cards/pocket.h"

#include <algorithm>

#include "support/throws.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

using PokerPockets::GetPocket;
using PokerPockets::ParsePocket;

TEST(Pocket, KeepsTheOrderOfSavedFiles) {
  EXPECT_EQ(JoinToString(std::span(Deck::HandClasses).first(16), " "),
            "AA AKs AKo AQs KK AQo AJs KQs KQo AJo ATs KJs QQ KJo ATo A9s");
  EXPECT_EQ(JoinToString(std::span(Deck::HandClasses).last(3), " "), "32s 32o 22");
  EXPECT_EQ(
      JoinToString(std::span(Deck::Pockets).first(22), " "),
      "AcAd AcAh AcAs AdAh AdAs AhAs AcKc AdKd AhKh AsKs AcKd AdKc AcKh AhKc AcKs AsKc AdKh AhKd AdKs AsKd AhKs AsKh");
  EXPECT_EQ(Deck::Pockets.back().Text(), "2h2s");
  EXPECT_EQ(Pocket(), Deck::Pockets[0]);
  EXPECT_EQ(HandClass(), Deck::HandClasses[0]);
}

TEST(Pocket, EveryLookupAgreesWithTheTables) {
  int index = 0;
  for (const HandClass hand_class : Deck::HandClasses) {
    ASSERT_EQ(HandClass::TryParse(hand_class.Text()), hand_class);
    // The index runs on across classes, so the class order and the order inside each class
    // together must equal the pocket table.
    for (const Pocket pocket : hand_class.Pockets()) {
      ASSERT_EQ(pocket.Index(), index++);
      ASSERT_EQ(pocket.HandClass(), hand_class);
      ASSERT_EQ(pocket.HandCards(), HandCards::Of(pocket.Cards()));
      ASSERT_EQ(GetPocket(pocket.Card2(), pocket.Card1()), pocket);
      ASSERT_EQ(ParsePocket(pocket.ReversedText()), pocket);
      // Two cards taken leave 50, and 50 * 49 / 2 = 1225; the pocket itself is not among them.
      ASSERT_EQ(std::ranges::count_if(Deck::Pockets, [&](Pocket other) { return pocket.Compatible(other); }), 1225);
    }
  }
  EXPECT_EQ(index, 1326);
  EXPECT_FALSE(HandClass::TryParse("AK"));
}

TEST(Pocket, RefusesWhatIsNoPocket) {
  EXPECT_THAT([] { ParsePocket("AK"); },
              FailsWith<PreconditionException>("value is null: PokerPockets.ParseCards(cardsString)"));
  // The key is the set of cards as bits: Ac twice is the single bit 12, 4096, and 2c3c4c is 1 + 2
  // + 4 = 7.
  EXPECT_THAT([] { ParsePocket("AcAc"); }, FailsWith<KeyNotFoundException>("4096 not found"));
  EXPECT_THAT([] { ParsePocket("2c3c4c"); }, FailsWith<KeyNotFoundException>("7 not found"));
  EXPECT_THROW(GetPocket(Card(), Card()), KeyNotFoundException);
}

}  // namespace
}  // namespace quandrel
