/*
 * Checks a cache that keeps answers by revision, key and result type, lets callers share a running
 * computation and forgets failures.
 */
#include "engine/history/command_cache.h"

#include <gtest/gtest.h>

#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

TEST(CommandCache, KeepsAnAnswerForItsKeyKindAndRevision) {
  CommandCache cache;
  int computed = 0;
  // The value tells which call computed it: a cached answer leaves the counter alone, so revision
  // 2 gets 3, not 4.
  const auto count = [&] { return ++computed; };
  EXPECT_EQ(*cache.GetOrAddValue(1, "a", count), 1);
  EXPECT_EQ(*cache.GetOrAddValue(1, "b", count), 2);
  EXPECT_EQ(*cache.GetOrAddValue(1, "a", [] { return 0.5; }), 0.5);
  EXPECT_EQ(*cache.GetOrAddValue(1, "a", count), 1);
  EXPECT_EQ(*cache.GetOrAddValue(2, "a", count), 3);
}

TEST(CommandCache, DropsAFailure) {
  CommandCache cache;
  EXPECT_THROW(cache.GetOrAddValue(1, "a", []() -> int { throw TimeoutException("slow"); }), TimeoutException);
  EXPECT_EQ(*cache.GetOrAddValue(1, "a", [] { return 7; }), 7);
}

TEST(CommandCache, SharesAComputationAndBlocksNoOtherKey) {
  CommandCache cache;
  const Completion<> begun, released;
  const Completion<int> first = StartFlow([&] {
    return *cache.GetOrAddValue(1, "a", [&] {
      begun.TrySetResult();
      released.Wait();
      return 1;
    });
  });
  begun.Wait();
  const Completion<int> second = StartFlow([&] { return *cache.GetOrAddValue(1, "a", [] { return 2; }); });
  // This must return while key a is still being computed. A cache that held one lock during
  // computations would hang here.
  EXPECT_EQ(*cache.GetOrAddValue(1, "b", [] { return 3; }), 3);
  released.TrySetResult();
  EXPECT_EQ(first.Get(), 1);
  EXPECT_EQ(second.Get(), 1);
}

}  // namespace
}  // namespace quandrel
