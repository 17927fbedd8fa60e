/*
 * Checks values that are kept for another use: a keyed cache with leases, a pool of idle items and
 * a value that is made on first demand. The cache fixture counts how often values are created and
 * prepared, which tells reuse from new work. It can also hold a preparation open, so that a test
 * decides which keys are ready while other threads acquire. The gates must be filled in before
 * those threads start and opened before they are joined.
 */
#include <atomic>
#include <map>
#include <random>
#include <stop_token>
#include <thread>
#include <vector>

#include "support/throws.h"
#include "utilities/concurrency/concurrent_pool.h"
#include "utilities/concurrency/entry_cache.h"
#include "utilities/concurrency/scheduler.h"
#include "utilities/lazy.h"

namespace quandrel {
namespace {

class EntryCacheTest : public testing::Test {
 protected:
  /// A preparation that says when it has begun, and waits until the test lets it go on.
  struct Hold {
    Completion<> Begun, GoOn, Done;
  };

  // The holders are declared last and so are joined first, while the cache and the gates still
  // exist. The gates must open before that, or a test that stopped early would hang in the join.
  ~EntryCacheTest() override {
    for (auto& [key, hold] : holds_) hold.GoOn.TrySetResult();
  }

  std::shared_ptr<int> Create() {
    ++created_;
    // The tests use no key of -1, so a value that was lent without preparation would show.
    return std::make_shared<int>(-1);
  }

  void Prepare(int key, int& value) {
    ++prepared_;
    if (const auto hold = holds_.find(key); hold != holds_.end()) {
      hold->second.Begun.TrySetResult();
      hold->second.GoOn.Wait();
      hold->second.Done.TrySetResult();
    }
    if (key == broken_key_) throw Failure("broken");
    value = key;
  }

  /// Acquires each key on a thread of its own and holds it there.
  void BeginHeld(std::initializer_list<int> keys) {
    for (const int key : keys) {
      holders_.emplace_back([this, key] {
        if (key == broken_key_) {
          EXPECT_THAT([&] { cache_.Acquire(key); }, FailsWith("broken"));
        } else {
          EXPECT_EQ(*cache_.Acquire(key), key);
        }
      });
    }
    // Returns once each key is in preparation, so the cache is known to be occupied by them. A key
    // without a gate makes at() throw.
    for (const int key : keys) holds_.at(key).Begun.Wait();
  }

  std::atomic<int> created_ = 0, prepared_ = 0;
  int broken_key_ = -1;
  std::map<int, Hold> holds_;  ///< Filled before any preparation begins.
  EntryCache<int, int> cache_{[this] { return Create(); }, [this](int key, int& value) { Prepare(key, value); }, 2};
  std::vector<std::jthread> holders_;
};

TEST_F(EntryCacheTest, EvictsTheLeastRecentKeyAndReusesItsValue) {
  cache_.Acquire(1);
  const int* const second = cache_.Acquire(2).get();
  cache_.Acquire(1);
  // Key 2 is the least recent, since 1 was just used again. The value for 3 is created before 2 is
  // evicted, which is why three are made for a limit of two. Key 4 then takes over the value of 2.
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
  // This evicts key 1, whose value is still leased twice. After the first reset one lease remains,
  // so Rent has to create a fourth value.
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
  // The failure is not remembered: the key is prepared again.
  EXPECT_EQ(*cache_.Acquire(1), 1);
}

TEST_F(EntryCacheTest, ClearLeavesLeasesValid) {
  const auto lease = cache_.Acquire(1);
  cache_.Rent();
  cache_.Clear();
  EXPECT_NE(cache_.Acquire(1), lease);
  EXPECT_EQ(*lease, 1);
  // One value for the key, one for Rent and one after Clear, which drops the idle value too.
  EXPECT_EQ(created_, 3);
}

// A key that is being prepared cannot be evicted. Once the ready keys are gone, a sweep waits for one of the others.
TEST_F(EntryCacheTest, ASweepWaitsWhileOnlyKeysBeingPreparedAreAboveTheLimit) {
  broken_key_ = 3;
  for (const int key : {2, 3, 4, 7}) holds_[key];
  BeginHeld({2, 3, 4});

  std::stop_source owner;
  owner.request_stop();
  // Three keys are in preparation, above the limit of two, and none can be evicted. Key 1 is
  // prepared before the wait is given up, so it counts among the seven preparations at the end.
  EXPECT_THROW(cache_.Acquire(1, owner.get_token()), OperationCanceledException) << "the owner gave up waiting";

  const auto done_when_acquired = [&](int key, int waited_for) {
    bool is_done = false;
    std::jthread waiter([&] {
      EXPECT_EQ(*cache_.Acquire(key), key);
      // Done is set before the awaited preparation ends, so finding it set here shows that Acquire
      // did not return ahead of it. The join makes the plain bool readable afterwards.
      is_done = holds_.at(waited_for).Done.IsCompleted();
    });
    holds_.at(waited_for).GoOn.TrySetResult();
    waiter.join();
    return is_done;
  };
  EXPECT_TRUE(done_when_acquired(5, 2)) << "a key became ready";
  BeginHeld({7});
  EXPECT_TRUE(done_when_acquired(6, 3)) << "a key failed, and went";
  EXPECT_EQ(prepared_, 7);
}

TEST_F(EntryCacheTest, ALeaseKeepsItsKeyUnderContention) {
  constexpr int kThreads = 6;
  Scheduler(kThreads).ForkJoin(kThreads, [&](size_t seed) {
    // A seed of 0 is replaced by 1 in this generator, so without the addition the first two
    // threads would draw the same keys.
    std::minstd_rand random(seed + 1);
    for (int i = 0; i < 300; ++i) {
      const int key = static_cast<int>(random() % 5);
      const auto lease = cache_.Acquire(key);
      // Gives other threads a chance to evict the key and reuse its value while the lease is held.
      std::this_thread::yield();
      ASSERT_EQ(*lease, key);
    }
  });
  // Two cached values and two for each of six threads allow at most 14.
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
    // The second item is destroyed first and so returns first, which makes number 2 the oldest
    // idle one. A new item is lent without a reset and is still dirty.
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
  // The counter stood at 1, so the failing call is number 2. The second use repeats that failure
  // instead of making call 3.
  for (int use = 0; use < 2; ++use) EXPECT_THAT([&] { broken.Value(); }, FailsWith("call 2"));
  EXPECT_FALSE(broken.IsValueCreated());
}

}  // namespace
}  // namespace quandrel
