/*
 * Checks that token lookup is exact and case-sensitive, and that both tables throw on a repeated
 * entry.
 */
#include "utilities/token_table.h"

#include <gmock/gmock.h>

#include "utilities/keyed_table.h"

namespace quandrel {
namespace {

TEST(TokenTable, FindsExactSlicesAndRefusesRepeats) {
  TokenTable<int> table;
  const int& added = table.Add("No", 1);
  table.Add("NO", 2);
  // The view's two characters are followed by 't', so lookup must respect its length.
  EXPECT_EQ(table.Find(std::string_view("Nothing").substr(0, 2)), &added);
  EXPECT_EQ(table.Find("no"), nullptr);
  EXPECT_FALSE(table.Contains(""));
  EXPECT_THROW(table.Add("No", 3), ArgumentException);
  EXPECT_EQ(table.ToString(), "TokenTable{2 tokens}");
}

TEST(KeyedTable, NumbersGroupsAsTheyAppear) {
  const auto parity = [](int item) { return item % 2; };
  // 1 opens group 0, 2 opens group 1, and 3 rejoins group 0.
  EXPECT_EQ(KeyedTable<int>::Create(std::array{1, 2, 3}, parity).ToString(), "KeyedTable{{0,1,0}}");
  EXPECT_THROW(KeyedTable<int>::Create(std::array{1, 1}, parity), ArgumentException);
}

}  // namespace
}  // namespace quandrel
