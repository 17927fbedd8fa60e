/*
 * Fixes the exact text of numbers, sizes, money, percentages, composed values, characters and
 * identifiers, and checks which texts are read back. Most tests are tables of a value and its
 * text, and the parsers are given near misses beside the accepted spellings. A refused text yields
 * an empty optional from the number and character parsers, but an exception from those for owners
 * and identifiers.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "utilities/guid.h"
#include "utilities/owner.h"
#include "utilities/pair.h"
#include "utilities/text/formatting.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <class T>
using Texts = std::initializer_list<std::pair<T, const char*>>;

TEST(NumberText, IsTheShortestFormWithFixedExponentBounds) {
  // Plain decimals reach from 1e-4 to just below 1e15; outside that range an exponent with a sign
  // and at least two digits is used. The last sum needs all its 17 digits, since 0.3 would read
  // back as another double.
  const Texts<double> cases = {{0, "0"},
                               {-0.0, "-0"},
                               {100, "100"},
                               {0.1, "0.1"},
                               {-12.5, "-12.5"},
                               {1e-4, "0.0001"},
                               {1e-5, "1E-05"},
                               {1e14, "100000000000000"},
                               {1e15, "1E+15"},
                               {NAN, "NaN"},
                               {5e-324, "5E-324"},
                               {-1.5e300, "-1.5E+300"},
                               {-kInfinity, "-Infinity"},
                               {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatNumber(value), text);
  // Widened to double first, this would print as 0.10000000149011612.
  EXPECT_EQ(FormatNumber(0.1f), "0.1");
}

TEST(NumberText, ReadsBackBitForBit) {
  std::mt19937_64 random(1);
  for (int i = 0; i < 5000; ++i) {
    // Arbitrary bits also reach infinities and the tiniest numbers. The second value scales 64
    // random bits by 2^-90 up to 2^-1, which stays below 2^63.
    const double any = std::bit_cast<double>(random());
    const double ordinary = std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 90) - 90);
    // NaN is unequal to itself and could not pass the comparison.
    if (std::isnan(any)) continue;
    ASSERT_EQ(ParseDouble(FormatNumber(any)), any);
    ASSERT_EQ(ParseDouble(FormatNumber(ordinary)), ordinary);
  }
}

TEST(NumberText, ReadsTheWholeTextOrNothing) {
  // Commas may group digits before the decimal point. A value too large becomes infinity and one
  // too small becomes 0, even where the exponent itself would overflow an int.
  const Texts<double> cases = {{1234.5, " +1,234.5 "}, {0.5, ".5"},      {5, "5."},
                               {-kInfinity, "-1e999"}, {0, "1000e-999"}, {kInfinity, "0.001e99999999999"},
                               {kInfinity, "infinity"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(ParseDouble(text), value) << text;
  for (const char* text : {"", ".", "-", "--1", "+-1", "1e", "1 2", ",1", "1.2,3", "0x10", "inf"}) {
    EXPECT_EQ(ParseDouble(text), std::nullopt) << text;
  }
  EXPECT_EQ(ParseInteger<int>(" +7 "), 7);
  EXPECT_EQ(ParseInteger<unsigned>("-1"), std::nullopt);
  // The last text is one more than the largest 32-bit int.
  for (const char* text : {"", "+", "+-1", "1.0", "2147483648"})
    EXPECT_EQ(ParseInteger<int>(text), std::nullopt) << text;
}

TEST(Formatting, Sizes) {
  // Units step by 1024, so 1000 is still in bytes and 1,500,000 / 1,048,576 gives 1.431. Pb is the
  // last unit used, which lets its number grow to 16384.
  const Texts<uint64_t> cases = {{0, "0b"},       {1000, "1000b"},        {1024, "1Kb"},
                                 {1536, "1.5Kb"}, {1'500'000, "1.431Mb"}, {UINT64_MAX, "16384Pb"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ToSizeString(bytes), text);
}

TEST(Formatting, SmallAmountsKeepMoreDecimals) {
  // Three decimals are the least. Smaller amounts get as many as three significant digits need, so
  // 0.001234 keeps five.
  const Texts<double> money = {{0, "0.000$"},    {2.5, "2.500$"},          {0.12345, "0.123$"},
                               {0.05, "0.050$"}, {-0.001234, "-0.00123$"}, {1.234e-6, "0.00000123$"},
                               {NAN, "NaN"}};
  for (const auto& [amount, text] : money) EXPECT_EQ(ToMoneyString(amount), text);

  // Two decimals would round 99.9999% up to 100% and -0.00321% to zero, so such values keep more.
  const Texts<double> percents = {
      {0, "0%"},     {1, "100%"},           {0.123456, "12.35%"},      {0.999999, "99.9999%"},
      {1.5, "150%"}, {-3.21e-5, "-0.003%"}, {1.2345678, "123.45678%"}, {NAN, "NaN"}};
  for (const auto& [fraction, text] : percents) EXPECT_EQ(ToPercentString(fraction), text);
}

struct Seat {
  Owner Position = Owner::OOP;
  std::optional<double> Stack;
  std::vector<bool> Flags{true, false};
  // The description lets the printer list the members by name. Printed this way, the enum appears
  // as its number and the missing stack as a blank, unlike the map and the pair below.
  BOOST_DESCRIBE_CLASS(Seat, (), (Position, Stack, Flags), (), ())
};

TEST(ToString, PrintsEachKindOfValue) {
  EXPECT_EQ(ToStringSafe(std::vector<std::vector<int>>{{1, 2}, {}, {3}}), "{{1,2},{},{3}}");
  EXPECT_EQ(ToStringSafe(std::map<std::string, Owner>{{"abc", Owner::OOP}}), "{[abc, OOP]}");
  EXPECT_EQ(ToStringSafe(Pair<std::optional<double>>{.IP = 0.5}), "{IP=0.5, OOP=null}");
  EXPECT_EQ(ToStringSafe(Seat()), "Seat { Position = 1, Stack = , Flags = {True,False} }");
  EXPECT_EQ(ToStringWeak(std::weak_ptr<int>()), "WeakReference{null}");
  // Without a type name the helper adds no braces, and the absent optional leaves no separator
  // behind.
  EXPECT_EQ(ToStringHelper(std::nullopt).AddNamed("a", 1).AddIfPresent(std::optional<int>()).Add(2).ToString(),
            "a=1, 2");
  EXPECT_EQ(GetShortTypeName(typeid(Pair<std::vector<Seat>>)), "Pair");
  // Either kind of line break is read, blank lines are dropped and the last break is not kept.
  EXPECT_EQ(IndentLines("a\r\n\nb\n", "> "), "> a\n> b");
}

TEST(Owner, HasATextForEachPositionAndRefusesOtherNumbers) {
  EXPECT_EQ(ToText(Owner::IP), "IP");
  EXPECT_EQ(ToText(Owner::OOP), "OOP");
  EXPECT_EQ(ParseOwner("OOP"), Owner::OOP);
  EXPECT_THROW(ParseOwner("oop"), UnmatchedValueException);
  EXPECT_THAT([] { ToText(static_cast<Owner>(2)); },
              testing::Throws<UnmatchedValueException>(
                  testing::Property(&UnmatchedValueException::what, testing::StrEq("Unmatched value was 2"))));
}

TEST(Utf16Unit, IsOneCharacterOfTheBasicPlaneBothWays) {
  // These take one, two, two and three bytes in UTF-8.
  for (const char16_t unit : {u'c', u'\u00e9', u'\u0436', u'\uffee'}) {
    EXPECT_EQ(ParseUtf16Unit(ToStringSafe(unit)), unit) << ToStringSafe(unit);
  }
  EXPECT_EQ(ToStringSafe(u'\u0436'), "\xD0\xB6");
  EXPECT_EQ(ToUtf8(u'\xD834'), "\uFFFD") << "half of a character";
  // After the empty text and the two letters come a character that needs two UTF-16 units, a
  // sequence cut short and an encoded surrogate half.
  for (const char* text : {"", "ca", "\xF0\x9D\x84\x9E", "\xC3", "\xED\xA0\x80"}) {
    EXPECT_EQ(ParseUtf16Unit(text), std::nullopt) << text;
  }
}

TEST(Guid, ReadsItsUsualSpellingsAndNothingElse) {
  const std::string id = "0123abcd-4567-89ef-0123-456789abcdef";
  for (const std::string& text :
       {id, " {" + id + "}\n", "(" + id + ")", std::string("0123ABCD456789EF0123456789ABCDEF")}) {
    EXPECT_EQ(Guid::Parse(text).ToString(), id);
  }
  // The sign and "0x" cases keep the usual length of 36, so only a check of each character can
  // refuse them. The third closes a brace with a parenthesis.
  for (const std::string& text : {std::string(), id + "0", "{" + id + ")", "g" + id.substr(1), "-" + id.substr(1),
                                  "+" + id.substr(1), "0x" + id.substr(2)}) {
    EXPECT_THROW(Guid::Parse(text), ArgumentException) << text;
  }
  EXPECT_TRUE(Guid::Parse(std::string(32, '0')).IsEmpty());
  EXPECT_LT(Guid(), Guid::New());
  EXPECT_NE(Guid::New(), Guid::New());
}

}  // namespace
}  // namespace quandrel
