#include <atomic>
#include <random>
#include <thread>

#include "support/throws.h"
#include "utilities/concurrency/concurrent_pool.h"
#include "utilities/concurrency/entry_cache.h"
#include "utilities/concurrency/scheduler.h"
#include "utilities/lazy.h"

namespace quandrel {
namespace {

class EntryCacheTest : public testing::Test {
 protected:
  std::shared_ptr<int> Create() {
    ++created_;
    return std::make_shared<int>(-1);
  }

  void Prepare(int key, int& value) {
    ++prepared_;
    if (key == broken_key_) throw Failure("broken");
    value = key;
  }

  std::atomic<int> created_ = 0, prepared_ = 0;
  int broken_key_ = -1;
  EntryCache<int, int> cache_{[this] { return Create(); }, [this](int key, int& value) { Prepare(key, value); }, 2};
};

TEST_F(EntryCacheTest, EvictsTheLeastRecentKeyAndReusesItsValue) {
  cache_.Acquire(1);
  const int* const second = cache_.Acquire(2).get();
  cache_.Acquire(1);
  cache_.Acquire(3);
  cache_.Acquire(1);
  EXPECT_EQ(prepared_, 3);

  EXPECT_EQ(cache_.Acquire(4).get(), second);
  EXPECT_EQ(*second, 4);
  EXPECT_EQ(created_, 3);
}

TEST_F(EntryCacheTest, RecyclesAnEvictedValueOnlyAfterItsLastLease) {
  auto first = cache_.Acquire(1), again = cache_.Acquire(1);
  const int* const value = first.get();
  EXPECT_EQ(again.get(), value);
  cache_.Acquire(2);
  cache_.Acquire(3);
  first.reset();
  EXPECT_NE(cache_.Rent().get(), value);
  again.reset();
  EXPECT_EQ(cache_.Rent().get(), value);
  EXPECT_EQ(created_, 4);
}

TEST_F(EntryCacheTest, DropsAFailedEntry) {
  broken_key_ = 1;
  EXPECT_THAT([&] { cache_.Acquire(1); }, FailsWith("broken"));
  broken_key_ = -1;
  EXPECT_EQ(*cache_.Acquire(1), 1);
}

TEST_F(EntryCacheTest, ClearLeavesLeasesValid) {
  const auto lease = cache_.Acquire(1);
  cache_.Rent();
  cache_.Clear();
  EXPECT_NE(cache_.Acquire(1), lease);
  EXPECT_EQ(*lease, 1);
  EXPECT_EQ(created_, 3);
}

TEST_F(EntryCacheTest, ALeaseKeepsItsKeyUnderContention) {
  constexpr int kThreads = 6;
  Scheduler(kThreads).ForkJoin(kThreads, [&](size_t seed) {
    std::minstd_rand random(seed + 1);
    for (int i = 0; i < 300; ++i) {
      const int key = static_cast<int>(random() % 5);
      const auto lease = cache_.Acquire(key);
      std::this_thread::yield();
      ASSERT_EQ(*lease, key);
    }
  });
  EXPECT_LE(created_, 2 + 2 * kThreads);
}

TEST(ConcurrentPool, LendsTheOldestIdleItemAfterAReset) {
  struct Buffer {
    int Id = 0;
    bool Dirty = true;
    void Reset() { Dirty = false; }
  };
  ConcurrentPool<Buffer> pool([id = 0]() mutable { return Buffer{++id}; });
  {
    auto first = pool.Rent(), second = pool.Rent();
    EXPECT_TRUE(first->Dirty);
  }
  EXPECT_EQ(pool.Rent()->Id, 2);
  EXPECT_FALSE(pool.Rent()->Dirty);
  pool.Clear();
  EXPECT_EQ(pool.Rent()->Id, 3);
}

TEST(Lazy, IsMadeOnceAndRemembersAFailure) {
  int calls = 0;
  const Lazy<int> value([&] { return ++calls; });
  EXPECT_FALSE(value.IsValueCreated());
  Scheduler(4).ForkJoin(16, [&](size_t) { EXPECT_EQ(value.Value(), 1); });
  EXPECT_TRUE(value.IsValueCreated());

  const Lazy<int> broken([&]() -> int { throw Failure("call " + std::to_string(++calls)); });
  for (int use = 0; use < 2; ++use) EXPECT_THAT([&] { broken.Value(); }, FailsWith("call 2"));
  EXPECT_FALSE(broken.IsValueCreated());
}

}  // namespace
}  // namespace quandrel
