/*
 * Compares whole laid-out texts, line breaks included, for the helper that builds an indented
 * block and for the functions that print sequences, pairs and lambdas. Nested values receive the
 * indent of their parent and deepen it, so one wrong level shows in the expected text.
 */
#include "utilities/text/multiline.h"

#include <vector>

#include "support/throws.h"
#include "utilities/pair.h"
#include "utilities/text/lambda_multilined.h"

namespace quandrel {
namespace {

struct Prizes {
  int Positions = 6;
  std::optional<double> Knockout;

  std::string ToString() const { return "Prizes"; }
  std::string ToStringMultilined(std::string_view indent) const {
    return MultilineHelper("Prizes", indent).Append(Positions, "Positions").Append(Knockout, "Knockout").ToString();
  }
};

TEST(Multiline, LaysOutEachKindOfMember) {
  // Append drops an empty optional together with its name, while AppendValue keeps the name with
  // nothing after it. Empty elements of a sequence are dropped as well. An empty name adds no
  // heading, so those items sit at the level of the members, and the last argument of "Flat" adds
  // one space to its indent.
  const std::string text = MultilineHelper("Task", ">")
                               .Append("abc", "Text")
                               .Append(std::optional<int>(), "Omitted")
                               .AppendValue(std::optional<int>(), "Blank")
                               .Append(std::make_shared<Prizes>(), "Nested")
                               .Append(std::vector<int>(), "None")
                               .Append(std::vector<std::optional<int>>{1, std::nullopt, 2}, "Items")
                               .Append(std::vector{Prizes{2, 0.5}}, "")
                               .AppendValue(std::vector{1, 2}, "Flat", " ")
                               .ToString();
  EXPECT_EQ(text,
            ">Task\n"
            ">  Text: abc\n"
            ">  Blank: \n"
            ">  Nested: Prizes\n"
            ">    Positions: 6\n"
            ">  None: <<empty>>\n"
            ">  Items: \n"
            ">    1\n"
            ">    2\n"
            ">    Prizes\n"
            ">      Positions: 2\n"
            ">      Knockout: 0.5\n"
            ">   Flat: {1,2}\n");
}

TEST(Multiline, FillsLinesWithTheItemsOfASequence) {
  const auto line = [](size_t count) { return "  " + JoinToString(std::vector(count, 100), ",") + "\n"; };
  // The first line takes 21 items: 63 digits and 20 commas, 83 characters before the indent. The
  // other 9 go to the second line.
  EXPECT_EQ(ToStringMultilined(std::vector(30, 100), "  "), line(21) + line(9));
  // The separator gains a space before the text of eleven characters, but not before the one of
  // ten.
  EXPECT_EQ(ToStringMultilined(std::vector<std::string>{"a", "0123456789", "0123456789A"}),
            "a,0123456789, 0123456789A\n");
  // Printed directly, a sequence shows its missing items as null, which Append leaves out.
  EXPECT_EQ(ToStringMultilined(std::vector<std::optional<Prizes>>{std::nullopt, Prizes(), std::nullopt}),
            "null\nPrizes\n  Positions: 6\nnull\n");
  EXPECT_EQ(ToStringMultilined(std::vector<int>()), "");
}

TEST(Multiline, PairNamesBothPositions) {
  EXPECT_EQ(ToStringMultilined(Pair<int>{1, 2}, " "), " IP\n   1\n OOP\n   2\n");
  // A missing value leaves its position's label alone on the line.
  EXPECT_EQ(ToStringMultilined(Pair<std::optional<Prizes>>{.OOP = Prizes()}), "IP\nOOP\n  Prizes\n    Positions: 6\n");
}

TEST(Multiline, LambdaDerivesTheMissingForm) {
  // The plain text becomes one indented line. In the other direction the multiline form is called
  // with an empty indent, and its line break stays in the result.
  EXPECT_EQ(LambdaMultilined([] { return "x"; }, nullptr).ToStringMultilined("  "), "  x\n");
  EXPECT_EQ(LambdaMultilined(nullptr, [](auto indent) { return ToStringLine(1, indent); }).ToString(), "1\n");
  EXPECT_THAT([] { LambdaMultilined(nullptr, nullptr); }, FailsWith<PreconditionException>("toString"));
}

}  // namespace
}  // namespace quandrel
