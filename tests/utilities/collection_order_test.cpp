#include "utilities/collection_order.h"

#include <vector>

#include <gtest/gtest.h>

namespace quandrel {
namespace {

TEST(CollectionOrder, CountsBeforeItComparesItems) {
  using Numbers = std::vector<double>;
  EXPECT_TRUE(std::is_lt(CompareCollections(Numbers{9}, Numbers{1, 1})));
  EXPECT_TRUE(std::is_gt(CompareCollections(Numbers{1, 3}, Numbers{1, 2})));
  EXPECT_TRUE(std::is_eq(CompareCollections(Numbers{1, 2}, Numbers{1, 2})));
}

}  // namespace
}  // namespace quandrel
