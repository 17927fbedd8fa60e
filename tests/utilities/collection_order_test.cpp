/*
 * Pins down a total order for collections of floating-point numbers, in which the length decides
 * first and NaN has a fixed place.
 */
#include "utilities/collection_order.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace quandrel {
namespace {

TEST(CollectionOrder, CountsBeforeItComparesItems) {
  using Numbers = std::vector<double>;
  EXPECT_TRUE(std::is_lt(CompareCollections(Numbers{9}, Numbers{1, 1})));
  EXPECT_TRUE(std::is_gt(CompareCollections(Numbers{1, 3}, Numbers{1, 2})));
  EXPECT_TRUE(std::is_eq(CompareCollections(Numbers{1, 2}, Numbers{1, 2})));
  EXPECT_TRUE(std::is_eq(CompareCollections(Numbers{-0.0}, Numbers{0.0})));
}

TEST(CollectionOrder, PutsNaNBeforeEveryNumber) {
  using Numbers = std::vector<double>;
  // The sign of a NaN must not matter, so both signs are tried.
  for (const double nan : {double{NAN}, -double{NAN}}) {
    for (const double number : {-double{INFINITY}, -1.0, 0.0, double{INFINITY}}) {
      // Equal first items pass the decision on to the second. The next line swaps the sides and
      // puts NaN first.
      EXPECT_TRUE(std::is_lt(CompareCollections(Numbers{1, nan}, Numbers{1, number}))) << nan << " " << number;
      EXPECT_TRUE(std::is_gt(CompareCollections(Numbers{number}, Numbers{nan}))) << nan << " " << number;
    }
    // NaN equals NaN here, unlike with the == operator.
    EXPECT_TRUE(std::is_eq(CompareCollections(Numbers{nan, 2}, Numbers{NAN, 2}))) << nan;
  }
  EXPECT_TRUE(std::is_lt(CompareCollections(std::vector<float>{NAN}, std::vector<float>{-INFINITY})));
}

}  // namespace
}  // namespace quandrel
