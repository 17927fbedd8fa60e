/*
 * Checks how a board and a pocket are named as a made hand and as a draw. The text tables go
 * through the local Classify helper, which parses both sides and hands them to HandCategories, and
 * the resulting names are compared with the expected ones. Two further tests cover refused input
 * and the label list, where category names come before the broader groups.
 */
#include "cards/hand_categories.h"

#include "support/throws.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

HandClassification Classify(std::string_view board, std::string_view pocket) {
  return HandCategories::Classify(HandCards::Of(CardsSet::Parse(board)), PokerPockets::ParsePocket(pocket));
}

// Board, pocket and expected name, as views of string literals, so no row owns its text.
struct Case {
  std::string_view Board, Pocket, Name;
};

TEST(HandCategories, NamesMadeHands) {
  // Where the matching cards lie decides the name. 7s7h on Ks7d2c is "Set", but AcKc on 5c5d5h is
  // "Trips", since the board brings all three. A pair lying wholly on the board, 3h2h on KsKd5c,
  // counts as "TP WK".
  const Case cases[] = {
      {"TsJsQs", "AsKs", "Royal flush"}, {"2s3s4s", "As5s", "Straight flush"}, {"5c5d5h", "5s2c", "Four of a kind"},
      {"5c5d5h", "2s2c", "Full house"},  {"As7s2s", "4s3s", "A-high flush"},   {"9s7s2s", "Ks3s", "K-high flush"},
      {"9s7s2s", "Qs3s", "Weak flush"},  {"TsJsQs", "9s8h", "Straight"},       {"Ks7d2c", "7s7h", "Set"},
      {"5c5d5h", "AcKc", "Trips"},       {"Ks7d2c", "Kh2h", "Two Pair"},       {"Ks7d2c", "AsAd", "OverPair"},
      {"Ks7d2c", "AsKd", "TP TK"},       {"AsKd2c", "AhQd", "TP TK"},          {"Ks7d2c", "QsKd", "TP WK"},
      {"KsKd5c", "3h2h", "TP WK"},       {"Ks7d2c", "9s9d", "Strong Pair"},    {"Ks7d2c", "As7h", "2nd Pair"},
      {"Ks7d2c", "5s5d", "Medium Pair"}, {"Ks7d2c", "As2h", "3rd Pair"},       {"KsTd7c2h", "As2d", "Weak Pair"},
      {"AhKh7c", "QhJh", "A-high"},      {"9s7d2c", "Kh3h", "K-high"},         {"9s7d2c", "Qh3h", "Nothing"}};
  for (const auto& [board, pocket, name] : cases)
    EXPECT_EQ(Classify(board, pocket).MadeHand.Name, name) << board << " " << pocket;
  EXPECT_EQ(Classify("Ks7d2c", "AsKd").MadeHand.ToString(), "HandCategory{TP TK, Top Pair}");
}

TEST(HandCategories, NamesDraws) {
  const Case cases[] = {{"AhKh7c", "QhJh", "Combo Draw"},
                        {"Kh7h2c", "Qh3h", "Flush Draw"},
                        {"TsJsQs", "9s8h", "Flush Draw"},
                        {"9c8d2h", "TsJs", "OESD"},
                        {"9c8d2h", "Ts6s", "Gutshot"},
                        {"9c8d2h", "AcJc", "BD_FD_SD"},
                        {"Kc8d2h", "Kh8h", "BD_FD"},
                        {"9c8d2h", "AsJs", "BD_SD"},
                        {"9c8d2hKc", "As5s", "No Draw"},
                        {"Kh7h2c3d9s", "QhJh", "No Draw"},
                        {"Kh7h2h", "Qh3h", "No Draw"},
                        // Outs that serve the board alone do not count.
                        {"9c8d7h6s", "2c2d", "No Draw"},
                        {"9h8h2h3h", "TsJs", "No Draw"}};
  for (const auto& [board, pocket, name] : cases)
    EXPECT_EQ(Classify(board, pocket).Draw.Name, name) << board << " " << pocket;
}

TEST(HandCategories, RefusesAPocketOnTheBoardAndAPairWithoutAFlop) {
  // Ks is in both texts; the expected message is the failed condition itself.
  EXPECT_THAT([] { Classify("Ks7d2c", "AsKs"); },
              testing::ThrowsMessage<PreconditionException>("community.CardsSet.Compatible(pocket)"));
  // A pocket pair on a two-card board raises a different exception from the overlap above.
  EXPECT_THROW(Classify("Ks7d", "5s5d"), InvalidOperationException);
}

TEST(HandCategories, IndexListsNamesThenGroups) {
  const std::vector<std::string_view> labels = HandCategories::CreateIndex();
  // This must be an ASSERT: taking the last four of a shorter list is undefined.
  ASSERT_EQ(labels.size(), 33);
  EXPECT_EQ(JoinToString(std::span(labels).last(4), ","), "No Draw,Flush,Top Pair,High card");
}

}  // namespace
}  // namespace quandrel
