/*
 * Checks that a rake and its record form judge emptiness by different rules, and pins the text
 * that each of them prints.
 */
#include "domain/task/rake.h"

#include <gtest/gtest.h>

#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

// An unset cap or a negative amount empties only the record, while a zero in either member empties
// both.
TEST(Rake, ModelAndRecordHaveTheirOwnRulesForEmpty) {
  const struct {
    Rake Value;
    bool ModelIsEmpty, RecordIsEmpty;
  } cases[] = {{{0.05, 3}, false, false},
               {{0, 3}, true, true},
               {{0.05, 0}, true, true},
               {{0.05, {}}, false, true},
               {{-0.01, 3}, false, true}};
  for (const auto& row : cases) {
    SCOPED_TRACE(ToStringSafe(row.Value));
    EXPECT_EQ(row.Value.IsEmpty(), row.ModelIsEmpty);
    EXPECT_EQ(RakeDto::FromRake(row.Value).IsEmpty(), row.RecordIsEmpty);
  }
}

TEST(Rake, PrintsInRecordForm) {
  EXPECT_EQ(ToStringSafe(Rake{0.05, 3}), "Rake { Amount = 0.05, Cap = 3 }");
  EXPECT_EQ(ToStringSafe(RakeDto{0.05}), "RakeDto { Amount = 0.05, Cap = , IsEmpty = True }");
}

}  // namespace
}  // namespace quandrel
