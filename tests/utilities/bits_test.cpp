/*
 * Checks the masks that choose k of n positions, the variant that steps over dead positions, and
 * the bit set, mostly at the edges of a 64-bit word and at empty input.
 */
#include <algorithm>
#include <set>

#include "support/throws.h"
#include "utilities/bits/bit_set.h"
#include "utilities/bits/combinations.h"
#include "utilities/failure.h"

namespace quandrel {
namespace {

using testing::ElementsAre;

std::vector<uint64_t> Masks(int n, int k) { return {GenerateMasks(n, k).begin(), GenerateMasks(n, k).end()}; }

TEST(Combinations, AreOrderedLikeTheirIndexLists) {
  // The order is that of the index lists, not of the numbers: 0b1001 is {0, 3} and so precedes
  // 0b0110, which is {1, 2}.
  EXPECT_THAT(Masks(4, 2), ElementsAre(0b0011, 0b0101, 0b1001, 0b0110, 0b1010, 0b1100));
  EXPECT_THAT(Masks(5, 0), ElementsAre(0));
  // With no positions the result is still the one empty mask, whatever k is, whereas 3 out of 2
  // positions gives no mask at all.
  EXPECT_THAT(Masks(0, 3), ElementsAre(0));
  EXPECT_THAT(Masks(2, 3), ElementsAre());
  EXPECT_THAT(Masks(64, 64), ElementsAre(~uint64_t{0}));
  EXPECT_EQ(Combinations(52, 2).ToString(), "Combinations{(52, 2) = 1326}");
  EXPECT_THAT([] { Combinations(52, 0); }, FailsWith<PreconditionException>(": k"));
  // The largest factorial that fits into 64 bits.
  EXPECT_EQ(Factorial(20), 2'432'902'008'176'640'000);
}

TEST(Combinations, SkipTheDeadPositions) {
  constexpr uint64_t kDead = 0b10'0001'0101;
  // The dead bits are 0, 2, 4 and 9. Of ten positions six stay live, hence (6, 3) and 20 masks,
  // which the loop over all 1024 ten-bit masks confirms.
  const SkippedCombinations live{Combinations(6, 3), {kDead}};
  std::set<uint64_t> found, expected;
  for (size_t i = 0; i < live.size(); ++i) found.insert(live[i]);
  for (uint64_t mask = 0; mask < 1024; ++mask) {
    if (std::popcount(mask) == 3 && (mask & kDead) == 0) expected.insert(mask);
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(live.ToString(), "SkippedCombinations{Combinations{(6, 3) = 20}, SkipMask{Skip=0,2,4,9}}");
}

TEST(BitSet, HoldsIndexesAcrossWords) {
  // The size follows from the largest index, 64 + 1 = 65. Reading beyond it gives false, while
  // adding there raises.
  BitSet set = BitSet::FromIndices(std::vector{64, 3});
  EXPECT_EQ(set.Size(), 65);
  EXPECT_EQ(set.ToString(), "BitSet{3,64}");
  EXPECT_TRUE(set.Contains(64));
  EXPECT_FALSE(set.Contains(0) || set.Contains(1000));
  EXPECT_THROW(set.Add(65), PreconditionException);

  set.Remove(3);
  EXPECT_THAT(set.Indices(), ElementsAre(64));
  EXPECT_FALSE(set.IsEmpty());
  set.Clear();
  EXPECT_TRUE(set.IsEmpty());
  // Both sets are empty, but sizes 65 and 66 make them unequal.
  EXPECT_NE(set, BitSet(66));
}

TEST(BitSet, FullEqualsEveryIndexAdded) {
  // No bits, part of a word, exactly one word, and two words with two bits over.
  for (const size_t size : {0, 10, 64, 130}) {
    BitSet set(size);
    for (size_t index = 0; index < size; ++index) set.Add(index);
    EXPECT_EQ(BitSet::CreateFull(size), set) << size;
    EXPECT_EQ(hash_value(BitSet::CreateFull(size)), hash_value(set)) << size;
  }
}

}  // namespace
}  // namespace quandrel
