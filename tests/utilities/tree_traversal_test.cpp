/*
 * Checks pre-order visiting on a four-node tree.
 */
#include "utilities/tree_traversal.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace quandrel {
namespace {

TEST(PreOrder, VisitsANodeBeforeItsDescendants) {
  std::map<char, std::string> children = {{'a', "bc"}, {'b', "d"}};
  std::string walk;
  // Leaves 'c' and 'd' get an empty string from operator[], and 'd' precedes its parent's sibling
  // 'c'.
  PreOrder(
      'a', [&](char node) { return children[node]; }, [&](char node) { walk += node; });
  EXPECT_EQ(walk, "abdc");
}

}  // namespace
}  // namespace quandrel
