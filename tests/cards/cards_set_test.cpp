/*
 * Pins down the two card numberings, the parsing and printing of cards, the limits of a set's
 * bits, and the listing of larger boards that contain a given one.
 */
#include "cards/cards_set.h"

#include <set>

#include "support/throws.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

TEST(Card, IdsAndBitsFollowTheTwoDeckOrders) {
  // Ids go rank by rank from the ace, bits suit by suit from the two. For 2d the id is 12 * 4 + 1
  // = 49 and the bit 13 * 1 + 0 = 13.
  const std::tuple<const char*, int, int> cases[] = {{"Ac", 0, 12}, {"As", 3, 51},  {"Kc", 4, 11},
                                                     {"2c", 48, 0}, {"2d", 49, 13}, {"2s", 51, 39}};
  for (const auto& [text, id, bit] : cases) {
    EXPECT_EQ(Deck::CardsById[id].Text(), text);
    EXPECT_EQ(Deck::CardsByBit[bit].Text(), text);
    EXPECT_EQ(Card::TryParse(text)->Mask(), uint64_t{1} << bit);
  }
}

TEST(CardsSet, ReadsCardTextsAndPrintsInBitOrder) {
  // Parsing keeps the order of the text and is case-sensitive; one bad or incomplete card makes
  // the whole result null.
  const std::pair<const char*, const char*> cases[] = {{"Ac Kd,Qh;Js", "{Ac,Kd,Qh,Js}"},
                                                       {"\t2sAc\n,, ", "{2s,Ac}"},
                                                       {"NOAcNo", "{null,Ac,null}"},
                                                       {"", "{}"},
                                                       {"AcK", "null"},
                                                       {"ac", "null"},
                                                       {"no", "null"},
                                                       {"Ac|Kd", "null"}};
  for (const auto& [text, cards] : cases) EXPECT_EQ(ToStringSafe(PokerPockets::ParseCards(text)), cards) << text;
  EXPECT_FALSE(PokerPockets::ParseCards(std::nullopt));
  // As a set, the repeated Ac merges, NO adds nothing, and bits 0, 12 and 15 give the order.
  EXPECT_EQ(CardsSet::Parse("4d Ac NO 2c Ac").ToString(), "2cAc4d");
}

TEST(CardsSet, RefusesBitsBeyondTheDeck) {
  EXPECT_EQ(CardsSet(4503599627370495).Count(), 52);
  // The message shows 2^53, not the 2^53 + 1 passed in; a double would round to the same number.
  EXPECT_THAT([] { CardsSet((uint64_t{1} << 53) + 1); },
              FailsWith<PreconditionException>("9007199254740992 >= 4503599627370496: invalid card id"));
}

TEST(CardsSet, PhaseFollowsTheCount) {
  const Phase phases[] = {Phase::Preflop, Phase::Preflop, Phase::Preflop, Phase::Flop, Phase::Turn, Phase::River};
  // Sets the lowest `count` bits, one per card; fewer than three cards are still Preflop.
  for (int count = 0; count <= 5; ++count) EXPECT_EQ(CardsSet((1 << count) - 1).Phase(), phases[count]);
  EXPECT_THAT([] { CardsSet(0b111111).Phase(); }, FailsWith<ArgumentException>("Count"));
}

TEST(CardsSet, ExtendsToEverySuperset) {
  const CardsSet flop = CardsSet::Parse("3c7hAs");
  const std::vector<CardsSet> boards = flop.ExtendTo(5);
  // Two of the 49 other cards: 49 * 48 / 2 = 1176. The set below shows that none repeats.
  EXPECT_EQ(boards.size(), 1176);
  EXPECT_EQ(std::set(boards.begin(), boards.end()).size(), 1176);
  for (const CardsSet board : boards) ASSERT_TRUE(board.Count() == 5 && (board & flop) == flop) << board.ToString();
  // Cards are added in bit order; 3c is on the flop, so 2c4c comes first and 2c5c second.
  EXPECT_EQ((boards[1] - flop).ToString(), "2c5c");

  EXPECT_EQ(CardsSet::Empty.ExtendTo(3).size(), 22100);
  // A set that already has the size yields itself, and a smaller size yields nothing.
  EXPECT_EQ(flop.ExtendTo(3), std::vector{flop});
  EXPECT_TRUE(flop.ExtendTo(2).empty());
}

}  // namespace
}  // namespace quandrel
