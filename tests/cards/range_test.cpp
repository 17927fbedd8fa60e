/*
 * Checks range texts from single tokens up to whole weighted ranges. A token such as QQ+ stands
 * for a list of classes; parsing turns tokens and weights into pocket weights, and formatting
 * finds tokens that cover them again. Rewrite joins both directions, so many tables compare a text
 * with its normal form. PocketsRange builds on the same notation and adds order, hashing, input
 * checks and suit symmetry.
 */
#include <algorithm>
#include <random>

#include <boost/container_hash/hash.hpp>

#include "cards/pockets_range.h"
#include "cards/range_tokens.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using namespace PokerPockets;

std::string Rewrite(std::string_view text, std::string_view board = "") {
  return FormatRange(ParseRange(text), CardsSet::Parse(board));
}

TEST(RangeTokens, StandForTheirClasses) {
  // Either end of a span may come first. KJ+ raises the second card only, stopping at KQ, and 4x
  // takes just the kickers below the four.
  const std::pair<const char*, const char*> cases[] = {
      {"AK", "AKs AKo"},          {"QQ+", "AA KK QQ"},        {"22-44", "44 33 22"},
      {"44-22", "44 33 22"},      {"A2s-A4s", "A4s A3s A2s"}, {"A3o-A2o", "A3o A2o"},
      {"KJ+", "KQs KQo KJs KJo"}, {"4xs", "43s 42s"},         {"4x", "43s 43o 42s 42o"}};
  for (const auto& [text, classes] : cases) EXPECT_EQ(JoinToString(Tokens().Find(text)->HandClasses, " "), classes);
  // Twelve classes hold an ace beside another rank and eleven more a king without an ace; each has
  // 4 suited and 12 offsuit pockets, so 23 * 16 = 368.
  EXPECT_EQ(Tokens().Find("Kx+")->Pockets.size(), (12 + 11) * 16);
  EXPECT_EQ(Tokens().Find("Kx-Ax")->Pockets, Tokens().Find("Kx+")->Pockets);
  EXPECT_EQ(Tokens().Find("2x-3x")->Pockets.size(), (12 + 11) * 16);
  EXPECT_EQ(Tokens().Find("22-55")->ToString(), "RangeToken{22-55, Preferable=False}");
  for (const char* text : {"3x", "AA+", "AK+", "KA", "aa", "AKs-QJs", ""})
    EXPECT_FALSE(Tokens().Contains(text)) << text;
  EXPECT_EQ(Tokens().Count(), 5104);
}

TEST(RangeNotation, ReadsStickyWeightsAndStopsAtAnUnknownToken) {
  // A weight before a colon is in percent and carries over to the tokens after it, so 50:AA,KK
  // gives both 50. A weight after the token is a fraction: AKs:0.5 becomes 50:AKs, and it carries
  // over as well. Reading ends quietly at AKz, and QQ behind it is lost.
  const std::pair<const char*, const char*> cases[] = {{" ,;", ""},
                                                       {"AA KK;", "KK+"},
                                                       {"50:AA,KK", "50:KK+"},
                                                       {"AA,50:KK", "AA;50:KK"},
                                                       {"AKs:0.5,KdAc", "50:AKs,AcKd"},
                                                       {"AA,AKs:1,KK", "AA"},
                                                       {"AA,AKz,QQ", "AA"},
                                                       {"50:AA,100:AA,25:AA", "AA"},
                                                       {"0:AA,KK,1e1:QQ", "10:QQ"},
                                                       {"IP:AA,KK", "KK+"},
                                                       {"0:AA,IP:KK,100:QQ", "QQ"}};
  for (const auto& [text, written] : cases) EXPECT_EQ(Rewrite(text), written) << text;
  EXPECT_THAT([] { ParseRange("AA,IP:KK"); }, FailsWith<InvalidOperationException>("more than one element"));
  // Pockets come out in table order rather than text order, and the zero-weight kings are dropped.
  EXPECT_EQ(JoinToString(ParseRangeList("2h2s,10:AdAc,0:KK"), " "), "AcAd 2h2s");
}

TEST(RangeNotation, WritesTheLargestPreferredTokens) {
  // Weights are grouped after rounding to two decimals of a percent: 33.333 and 33.334 both become
  // 33.33 and merge into KK+, while 0.004 becomes zero and vanishes. Weights above 100 are kept.
  const std::pair<const char*, const char*> cases[] = {{"22-55", "55-22"},
                                                       {"AA-22", "22+"},
                                                       {"Ax", "A2+"},
                                                       {"A5s-A2s,AKo,KK", "A2s-A5s,AKo,KK"},
                                                       {"33.333:AA,33.334:KK,12.125:QQ", "33.33:KK+;12.13:QQ"},
                                                       {"0.004:AA", ""},
                                                       {"150:AA,100:KK", "150:AA;100:KK"}};
  for (const auto& [text, written] : cases) EXPECT_EQ(Rewrite(text), written) << text;
  EXPECT_EQ(Rewrite("AcKc,AdKd,AsKs"), "AcKc,AdKd,AsKs");
  // Ah on the board rules out AhKh, so the three remaining pockets are all of AKs and the class
  // token may stand for them.
  EXPECT_EQ(Rewrite("AcKc,AdKd,AsKs", "Ah7c2d"), "AKs");
  EXPECT_EQ(FormatPockets(Deck::Pockets), "A2+,K2+,Q2+,J2+,T2+,92+,82+,72+,22+,62+,52+,42+,32");
}

TEST(RangeNotation, RandomRangesSurviveWritingAndReading) {
  std::mt19937 random(1);
  for (int round = 0; round < 40; ++round) {
    // The first two to six entries are in use, depending on the round, so early rounds have few
    // distinct weights and long tokens. The last entry has more decimals than the notation keeps.
    const std::array<float, 6> palette = {0, 1, 1, 1.5, (random() % 10000) / 1e4F, (random() % 1000000) / 1e6F};
    std::vector<PocketWeight> weights;
    for (const HandClass hand_class : Deck::HandClasses) {
      const float usual = palette[random() % (2 + round % 5)];
      // About one pocket in fifty draws its own weight, which breaks up its class.
      for (const Pocket pocket : hand_class.Pockets())
        weights.push_back({pocket, random() % 50 ? usual : palette[random() % 6]});
    }
    const CardsSet board = CardsSet::Parse(round % 2 ? "Ah7c2d" : "");
    const PocketsRange read = PocketsRange::Parse(FormatRange(weights, board));
    for (const auto [pocket, weight] : weights) {
      // Pockets hit by the board may be written either way, as a class token can include them.
      if (!board.Compatible(pocket)) continue;
      // Rounding to 0.01 percent moves a weight by at most 0.00005; the rest is room for float
      // error.
      ASSERT_NEAR(read[pocket], weight, 0.0000501) << pocket.Text();
    }
    // Once rounded, a range must survive a second trip unchanged.
    ASSERT_EQ(PocketsRange::Parse(read.ToString()), read);
  }
}

TEST(PocketsRange, KeepsPositiveWeightsInTheGivenOrder) {
  const PocketsRange range = PocketsRange::Parse("25:2h2s,50:AdAc,-5:KK,0:QQ");
  EXPECT_EQ(JoinToString(range.Pockets(), " "), "AcAd 2h2s");
  // Weights are summed: 0.25 + 0.5 = 0.75.
  EXPECT_EQ(range.WeightOf(Deck::Pockets), 0.75);
  EXPECT_EQ(range[ParsePocket("KcKd")], 0);

  std::vector<PocketWeight> weights(range.begin(), range.end());
  EXPECT_EQ(hash_value(PocketsRange::Create(weights)), boost::hash<PocketsRange>()(range));
  std::ranges::reverse(weights);
  // Order is part of a range's identity, so the same weights reversed are a different range.
  EXPECT_NE(PocketsRange::Create(weights), range);

  // No text at all means every pocket at full weight, whereas an empty text means no pocket.
  EXPECT_EQ(PocketsRange::Parse(std::nullopt).WeightOf(Deck::Pockets), 1326);
  EXPECT_EQ(PocketsRange::Parse("").Count(), 0);
}

TEST(PocketsRange, RefusesRepeatsAndWeightsThatAreNotFinite) {
  EXPECT_THROW(PocketsRange::FromPockets(std::array{Pocket(), Pocket()}), ArgumentException);
  // A NaN must be caught even between valid weights for the same pocket. 1e39 percent is 1e37 as a
  // fraction, which a float can hold, but the percent value itself is beyond its range.
  for (const char* text :
       {"NaN:AA", "AA,NaN:AA,50:AA", "Infinity:AA", "1e60:AA", "1e39:AA" /* finite, but not in percent */}) {
    EXPECT_THAT([&] { PocketsRange::Parse(text); }, FailsWith<PreconditionException>("is not finite")) << text;
  }
}

TEST(PocketsRange, SymmetryMindsTheRoundedWeights) {
  // Weights of 10.001 and 10 percent round alike, so clubs and diamonds stay interchangeable. AcKc
  // at 0.001 percent rounds to zero yet still sets clubs apart.
  const std::pair<const char*, const char*> cases[] = {
      {"AcKc,AdKd", "hs|cd"}, {"AcKc,10:AdKd", "hs|c|d"}, {"10.001:AcKc,10:AdKd", "hs|cd"}, {"AA,0.001:AcKc", "hsd|c"}};
  for (const auto& [text, groups] : cases) EXPECT_EQ(PocketsRange::Parse(text).Symmetry().ToString(), groups) << text;
}

}  // namespace
}  // namespace quandrel
