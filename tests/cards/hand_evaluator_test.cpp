/*
 * Checks the evaluator against a slow reference, against known totals and against fixed texts.
 * NaiveFive ranks five cards by counting ranks, and NaiveBest takes the best of every five-card
 * choice from a larger hand. The random test pairs each reference value with the evaluator's value
 * and then walks the pairs in order, so both sides must agree on equality as well as on strength.
 * The last two tests cover a repeated card and Community, which answers per pocket from a list and
 * a board.
 */
#include "cards/hand_evaluator.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <gmock/gmock.h>

#include "cards/community.h"

namespace quandrel {
namespace {

using HandEvaluator::Evaluate;

/// The kind, then the ranks in the order in which they break ties.
using NaiveValue = std::pair<HandValueKind, std::vector<Rank>>;

// Expects exactly five cards. Ranks are sorted descending by count and then by rank, so K K 9 9 5
// gives K, 9, 5 and a plain vector comparison breaks ties properly. The number of distinct ranks
// then narrows the kind.
NaiveValue NaiveFive(const std::vector<Card>& cards) {
  using enum HandValueKind;
  std::map<Rank, int> counts;
  for (const Card card : cards) ++counts[card.Rank()];
  std::vector<Rank> ranks;
  for (const auto& entry : counts) ranks.push_back(entry.first);
  std::ranges::sort(ranks, std::greater(), [&](Rank rank) { return std::pair(counts[rank], rank); });

  const int most = counts[ranks[0]];
  // Two distinct ranks among five cards can only split 4+1 or 3+2.
  if (ranks.size() == 2) return {most == 4 ? Quads : FullHouse, ranks};
  if (ranks.size() == 3) return {most == 3 ? Trips : TwoPair, ranks};
  if (ranks.size() == 4) return {OnePair, ranks};
  // From here on the five ranks are distinct, so a flush or a straight is possible.
  const bool flush = std::ranges::count(cards, cards[0].Suit(), &Card::Suit) == 5;
  const bool wheel = ranks[0] == Rank::Ace && ranks[1] == Rank::Five;
  // Five distinct descending ranks that span four steps must be consecutive. In A-5-4-3-2 the ace
  // sorts first, so the bool wheel serves as index 1 and picks the five as the top rank.
  if (wheel || ToIndex(ranks[0]) - ToIndex(ranks[4]) == 4) return {flush ? StraightFlush : Straight, {ranks[wheel]}};
  return {flush ? Flush : HighCard, ranks};
}

NaiveValue NaiveBest(const std::vector<Card>& cards) {
  // The default value has the lowest kind and an empty rank list, so it loses to any real hand.
  NaiveValue best;
  // Each bit of choice selects one card. Seven cards give 128 masks, of which 21 have five bits
  // set.
  for (unsigned choice = 0; choice < 1U << cards.size(); ++choice) {
    if (std::popcount(choice) != 5) continue;
    std::vector<Card> five;
    for (size_t i = 0; i < cards.size(); ++i) {
      if (choice >> i & 1) five.push_back(cards[i]);
    }
    best = std::max(best, NaiveFive(five));
  }
  return best;
}

TEST(HandEvaluator, GivesTheKnownCountsOfAllFiveCardHands) {
  std::array<int, 9> hands{};
  std::set<HandValue> distinct;
  for (const CardsSet cards : CardsSet::Empty.ExtendTo(5)) {
    const HandValue value = Evaluate(cards);
    ++hands.at(static_cast<size_t>(value.Kind()));
    distinct.insert(value);
  }
  // The nine totals add up to 2598960, the number of five-card hands. Their order also pins the
  // numbering of the kinds, from high card at 0 to straight flush at 8.
  EXPECT_THAT(hands, testing::ElementsAre(1302540, 1098240, 123552, 54912, 10200, 5108, 3744, 624, 40));
  // Strict equivalence matters too: 7462 is the known number of distinct five-card strengths.
  EXPECT_EQ(distinct.size(), 7462);
}

TEST(HandEvaluator, OrdersSixAndSevenCardsLikeTheirBestFive) {
  // Short decks make the rare hands common: four ranks for full houses and quads, two suits for flushes.
  const CardsSet decks[] = {CardsSet::Full, CardsSet(0x1007 * 0x8004002001), CardsSet(0x3FFFFFF)};
  std::mt19937 random(1);
  std::map<NaiveValue, HandValue> values;
  for (int i = 0; i < 9000; ++i) {
    // The size alternates with i % 2 and the deck with i % 3, so each deck meets both sizes 1500
    // times.
    std::vector<Card> cards(6 + i % 2);
    std::ranges::sample(decks[i % 3], cards.begin(), std::ssize(cards), random);
    const CardsSet set = CardsSet::FromCards(cards);
    const NaiveValue naive = NaiveBest(cards);
    ASSERT_EQ(Evaluate(set).Kind(), naive.first) << set.ToString();
    // emplace leaves an existing entry alone, so every later hand with the same naive value is
    // compared with the first one seen.
    ASSERT_EQ(Evaluate(set), values.emplace(naive, Evaluate(set)).first->second) << set.ToString();
  }
  HandValue weaker;
  // The map iterates from weakest to strongest. Each value must strictly beat its predecessor, and
  // the first must beat a default HandValue.
  for (const auto& [naive, value] : values) ASSERT_LT(std::exchange(weaker, value), value) << value.ToString();
}

TEST(HandEvaluator, NamesTheRanksOfEachKind) {
  // Rows worth noting: a third pair supplies the kicker (K, 9, then 5), a second triple fills the
  // full house, and a five-high straight flush beats the six-high straight in the same cards. The
  // last three rows hold only four cards.
  const std::pair<const char*, const char*> cases[] = {{"AcKd9h6s3c2d", "0[]; [A,K,9,6,3]"},
                                                       {"QcQdAhKs7c2d", "1[Q*2]; [A,K,7]"},
                                                       {"KcKd9h9s5c5d2h", "2[K*2,9*2]; [5]"},
                                                       {"7c7d7hAs2c3d", "3[7*3]; [A,3]"},
                                                       {"Ac2d3h4s5c", "4[5]"},
                                                       {"AcJc9c6c3c2c", "5[A,J,9,6,3]"},
                                                       {"9c9d9h4s4c4dAh", "6[9*3]; [4*2]"},
                                                       {"AcAdAhAs3c3dKh", "7[A]; [K]"},
                                                       {"Ah2h3h4h5h6c", "8[5]"},
                                                       {"5c5d5h5s", "7[5]"},
                                                       {"5c5d2h2s", "2[5*2,2*2]"},
                                                       {"5c5d3h2s", "1[5*2]; [3,2]"}};
  for (const auto& [cards, text] : cases) EXPECT_EQ(Evaluate(CardsSet::Parse(cards)).ToString(), text);
}

TEST(HandEvaluator, ACardDealtTwiceHasNoValue) {
  // Ac is in both halves. The combination remembers the clash, and adding 3s afterwards does not
  // clear it.
  const HandCards twice =
      HandCards::Combine(HandCards::Of(CardsSet::Parse("AcKdQh")), HandCards::Of(CardsSet::Parse("Ac2d")));
  EXPECT_EQ(Evaluate(twice).ToString(), "<<undefined>>");
  EXPECT_EQ(HandCards::Combine(twice, HandCards::Of(CardsSet::Parse("3s"))).RankKey, -1);
}

TEST(Community, ValuesOnlyTheListedPocketsThatTheBoardAllows) {
  const CardsSet board = CardsSet::Parse("AcAd7h5s");
  std::vector<Pocket> listed(Deck::Pockets.begin(), Deck::Pockets.begin() + 600);
  // A pocket listed twice must change nothing in the answers below.
  listed.push_back(listed[300]);
  const Community community(board, listed);
  for (const Pocket pocket : Deck::Pockets) {
    const bool held = pocket.Index() < 600 && board.Compatible(pocket);
    ASSERT_EQ(community.Contains(pocket), held) << pocket.Text();
    ASSERT_EQ(community.GetHandValue(pocket), held ? Evaluate(board | pocket.Cards()) : HandValue()) << pocket.Text();
  }
}

}  // namespace
}  // namespace quandrel
