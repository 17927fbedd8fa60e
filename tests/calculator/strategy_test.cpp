/*
 * Pins down how a set of free pockets becomes a lock of type None, Partial or Full, and how locks
 * print and compare.
 */
#include "calculator/strategy.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

namespace quandrel {
namespace {

using LockType = LockMeta::LockType;

TEST(LockMeta, NamesTheFreePocketsOnlyWhenSomeAreLocked) {
  struct Case {
    const char* Free;  ///< Pocket 0 is the rightmost bit.
    LockType Type;
    const char* Text;
  };
  // An empty set has no free pocket but still counts as None, not Full. In "110" bit 0 is clear,
  // so pockets 1 and 2 are free.
  for (const Case& c : {Case{"111", LockType::None, "LockMeta { Type = None, PocketUnlock =  }"},
                        Case{"000", LockType::Full, "LockMeta { Type = Full, PocketUnlock =  }"},
                        Case{"110", LockType::Partial, "LockMeta { Type = Partial, PocketUnlock = 1,2 }"},
                        Case{"", LockType::None, "LockMeta { Type = None, PocketUnlock =  }"}}) {
    SCOPED_TRACE(c.Free);
    const LockMeta lock = LockMeta::Create(boost::dynamic_bitset<>(std::string(c.Free)));
    EXPECT_EQ(lock.Type, c.Type);
    EXPECT_EQ(lock.PocketUnlock != nullptr, c.Type == LockType::Partial);
    EXPECT_EQ(lock.ToString(), c.Text);
  }
}

TEST(LockMeta, EqualsByTheFreePocketsNotByTheirCopy) {
  const auto partial = [](const char* free) { return LockMeta::Create(boost::dynamic_bitset<>(std::string(free))); };
  // Each call builds its own bitset, so equality has to look at the bits and not at the pointer.
  EXPECT_EQ(partial("0110"), partial("0110"));
  EXPECT_NE(partial("0110"), partial("0011"));
  EXPECT_NE(partial("0110"), partial("0000"));
  // All locked or all free drops the bitset, which makes the result equal to a lock built without
  // one.
  EXPECT_EQ(partial("0000"), LockMeta{LockType::Full});
  EXPECT_EQ(partial("1111"), LockMeta());
}

}  // namespace
}  // namespace quandrel
