/*
 * Checks the turn and river cards dealt after a flop, and the filters that select them. Runouts
 * are read leniently from text, cut or extended street by street, ordered, matched and brought to
 * a canonical suit form. RunoutsFilter adds open positions, a strict reading beside the lenient
 * one, and expansion into concrete runouts for a given flop. The shared constants form a parent
 * and child pair: the river extends the turn by Kd.
 */
#include "cards/runouts.h"

#include "support/throws.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

const Runouts kTurn = {Card(Rank::Ace, Suit::Clubs)};
const Runouts kRiver = {Card(Rank::Ace, Suit::Clubs), Card(Rank::King, Suit::Diamonds)};

TEST(Runouts, ReadsAndWritesItsTexts) {
  // Separators are skipped, and so is a two-character piece that names no card, such as NO.
  for (const char* text : {"AcKd", "Ac|Kd", "Ac Kd,", "Ac-Kd", "Ac\u00A0Kd", "Ac\u2014Kd", "AcNOKd"}) {
    EXPECT_EQ(Runouts::Parse(text), kRiver) << text;
  }
  // The text is read in pairs, so "Ac+Kd." yields Ac and then "+K" and "d.", which name nothing.
  // U+0141 has the low byte 0x41, the letter A, so narrowing it would invent an ace.
  for (const char* text : {"Ac", "XxAc", "\u0141cAc",
                           "\xFF\xFF"
                           "Ac",
                           "Ac+Kd."})
    EXPECT_EQ(Runouts::Parse(text), kTurn) << text;
  for (const Runouts empty : {Runouts::Parse(std::nullopt), Runouts::Parse(""), Runouts::Parse("#")}) {
    // Both forms write an empty runout as "#", hence the doubled sign.
    EXPECT_EQ(empty.ToText() + empty.ToKey(), "##");
  }
  EXPECT_EQ(kRiver.ToText(), "Ac|Kd");
  EXPECT_EQ(kRiver.ToKey(), "AcKd");
  EXPECT_THAT([] { Runouts::Parse("AcK"); }, FailsWith<PreconditionException>("1 < 2: current.Length"));
  EXPECT_THAT([] { Runouts::Parse("AcKd2c"); }, FailsWith<UnmatchedValueException>("2"));
}

TEST(Runouts, WalksBetweenStreets) {
  // Parent drops the last card and Append puts it back, so the two must cancel out.
  EXPECT_EQ(kRiver.Parent().Append(kRiver.Last()), kRiver);
  EXPECT_EQ(kTurn.Parent().Append(kTurn.Last()), kTurn);
  EXPECT_THROW(Runouts().Last(), ArgumentException);
  EXPECT_THROW(Runouts().Parent(), ArgumentException);

  EXPECT_EQ(kRiver.ForPhase(Phase::Flop), Runouts());
  EXPECT_EQ(kRiver.TryGetForPhase(Phase::Turn), kTurn);
  // A turn cannot be extended to a river. The Try form answers with nullopt and the plain form
  // throws, but a phase without runouts makes even the Try form throw.
  EXPECT_EQ(kTurn.TryGetForPhase(Phase::River), std::nullopt);
  EXPECT_THAT([] { kTurn.ForPhase(Phase::River); }, FailsWith<PreconditionException>("value is null: River"));
  EXPECT_THROW(kRiver.ForPhase(Phase::Finished), UnmatchedValueException);
  EXPECT_THROW(kRiver.TryGetForPhase(Phase::Preflop), ArgumentException);

  // Cards compare from the first on and a prefix sorts before its extensions, so AcKd comes before
  // the shorter Ad.
  EXPECT_TRUE(Runouts() < kTurn && kTurn < kRiver && kRiver < Runouts::Parse("Ad"));
  // Matching works in both directions as long as one runout is a prefix of the other; Kd alone
  // does not match AcKd, because position counts.
  EXPECT_TRUE(kTurn.Matches(kRiver) && kRiver.Matches({}));
  EXPECT_FALSE(kRiver.Matches(Runouts::Parse("AcKh")) || kRiver.Matches(Runouts::Parse("Kd")));
}

TEST(Runouts, CanonicalFormKeepsFlushCardsApart) {
  // Three hearts on the flop fix hearts, while the other suits are interchangeable. Ks therefore
  // becomes Kc, and in AsKc the spade takes clubs first, which pushes the king to diamonds.
  const SuitIsomorphism symmetry = SuitIsomorphism::Of(CardsSet::Parse("2h7h9h"));
  EXPECT_EQ(Runouts::Parse("AhKs").Canonicalize(symmetry).ToKey(), "AhKc");
  EXPECT_EQ(Runouts::Parse("AsKc").Canonicalize(symmetry).ToKey(), "AcKd");
}

TEST(RunoutsFilter, ReadsOpenPositions) {
  // Trailing open positions are dropped, so Ac|? is just Ac; a leading one must stay to keep Kd on
  // the river.
  const std::pair<const char*, const char*> cases[] = {{"#", "#"},       {"??", "#"},     {"?|?", "#"},
                                                       {"?|Kd", "?|Kd"}, {"?Kd", "?|Kd"}, {"|Kd", "?|Kd"},
                                                       {"XxKd", "?|Kd"}, {"Ac|?", "Ac"},  {"AcKd", "Ac|Kd"}};
  for (const auto& [text, written] : cases) EXPECT_EQ(RunoutsFilter::Parse(text).ToText(), written) << text;
  EXPECT_THROW(RunoutsFilter::Parse("?|?|2c"), PreconditionException);
}

// The exact reading takes the same texts wherever it keeps every card it is given, and refuses where `Parse` guesses.
TEST(RunoutsFilter, ReadsExactlyOnlyWhatNamesItsCards) {
  for (const char* text : {"#",     "",      "?",     "?|?",        "???",  "?|Kd", "?Kd", "|Kd", "Ac",  "Ac|?", "AcKd",
                           "Ac|Kd", "Ac,Kd", "Ac Kd", "Ac\u2014Kd", "KdKd", "??",   "?|",  "|",   "Kh|", "Kh,"}) {
    EXPECT_EQ(RunoutsFilter::TryParseExact(text), RunoutsFilter::Parse(text)) << text;
  }
  EXPECT_EQ(RunoutsFilter::TryParseExact(std::nullopt), RunoutsFilter());
  // Some of these are texts that Parse accepts: XxKd reads as ?|Kd there but is refused here.
  for (const char* text : {"kh", "KH", "Kx", "Xx", "1h", "XxKd", "AcXx", "Kd2", "K", "?|?|2c", "AcKd2c", "Ac||Kd",
                           "\u0141cAc", "\xFF\xFF"}) {
    EXPECT_EQ(RunoutsFilter::TryParseExact(text), std::nullopt) << text;
  }
}

TEST(RunoutsFilter, ExpandsToTheLiveRunoutsOfAStreet) {
  const CardsSet flop = CardsSet::Parse("Ac7h2s");
  const auto expand = [&](const char* text, Phase phase) { return RunoutsFilter::Parse(text).ToRunouts(phase, flop); };
  // Three flop cards leave 49 turns and 49 * 48 = 2352 ordered rivers. Kd alone is one turn with
  // 48 rivers; ?|Kd needs the river, so earlier streets give nothing. A repeated card or one on
  // the flop leaves no runout.
  const std::tuple<const char*, size_t, size_t, size_t> counts[] = {{"#", 1, 49, 2352}, {"Kd", 0, 1, 48},
                                                                    {"?|Kd", 0, 0, 48}, {"Kd|Qd", 0, 0, 1},
                                                                    {"Kd|Kd", 0, 0, 0}, {"Ac", 0, 0, 0}};
  for (const auto& [text, flops, turns, rivers] : counts) {
    EXPECT_EQ(expand(text, Phase::Flop).size(), flops) << text;
    EXPECT_EQ(expand(text, Phase::Turn).size(), turns) << text;
    EXPECT_EQ(expand(text, Phase::River).size(), rivers) << text;
  }
  // Ac is on the flop, so the list starts at Ad and skips Ac as its river too.
  EXPECT_THAT(ToStringSafe(expand("#", Phase::River)), testing::StartsWith("{Ad|Ah,Ad|As,Ad|Kc,"));
  EXPECT_THAT([&] { expand("#", Phase::Preflop); }, FailsWith<ArgumentException>("phase"));
}

}  // namespace
}  // namespace quandrel
