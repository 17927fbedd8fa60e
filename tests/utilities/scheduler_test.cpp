/*
 * Tests how forked children and single actions are spread over a limited number of workers, both
 * on a scheduler and through the runner that picks one by its current limit. Barriers and latches
 * force the interleavings that matter, so a scheduler that leaves a waiting worker idle hangs the
 * test rather than failing an expectation. Plain variables are read only after a join, a wait or
 * the scheduler's end has ordered the accesses.
 */
#include <algorithm>
#include <atomic>
#include <barrier>
#include <cfenv>
#include <latch>
#include <set>
#include <thread>

#include "support/throws.h"
#include "utilities/concurrency/completion.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

using testing::Each;
using testing::ElementsAre;

TEST(Scheduler, RunsEveryNestedChildOnceAtAnyLimit) {
  constexpr size_t kWidth = 5;
  constexpr int kRounds = 20;
  for (const int limit : {1, 2, 7}) {
    const QdTask runner(ThreadLimit{limit});
    std::vector<int> runs(kWidth * kWidth * kWidth);
    for (int round = 0; round < kRounds; ++round) {
      runner.ForkJoin(kWidth, [&](size_t a) {
        runner.ForkJoin(kWidth, [&](size_t b) {
          runner.ForkJoin(0, [](size_t) { ADD_FAILURE(); });
          // Each of the 125 children has a slot of its own, and a round ends before the next
          // begins, so the counters need no lock. The index for a = 1, b = 2, c = 3 is (5 + 2) * 5
          // + 3 = 38.
          runner.ForkJoin(kWidth, [&](size_t c) { ++runs[(a * kWidth + b) * kWidth + c]; });
        });
      });
    }
    EXPECT_THAT(runs, Each(kRounds)) << limit;
  }
}

TEST(Scheduler, KeepsItsLimitAmongManyCallers) {
  Scheduler scheduler(3);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  const auto note_thread = [&](size_t) {
    const std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
  };
  std::vector<std::jthread> callers;
  for (int i = 0; i < 6; ++i) {
    callers.emplace_back([&] {
      for (size_t count = 0; count < 30; ++count) scheduler.ForkJoin(count, note_thread);
    });
  }
  // Joins the callers, after which the set can be read without the lock. Six threads call, yet at
  // most three may run children.
  callers.clear();
  EXPECT_LE(threads.size(), 3);
}

// The barrier opens only when all workers meet in it, among them the one that waits for the outer fork.
TEST(Scheduler, AWaitingWorkerHelpsItsDescendants) {
  Scheduler scheduler(4);
  std::barrier both(2), all(4);
  scheduler.ForkJoin(1, [&](size_t) {
    const std::thread::id waiter = std::this_thread::get_id();
    scheduler.ForkJoin(2, [&](size_t) {
      // The two children meet here, so they occupy different workers and at least one is not the
      // waiter. Its fork needs all four workers at once, and would hang if the waiter sat idle
      // until the outer fork ends.
      both.arrive_and_wait();
      if (std::this_thread::get_id() != waiter) scheduler.ForkJoin(4, [&](size_t) { all.arrive_and_wait(); });
    });
  });
}

TEST(Scheduler, RaisesTheLowestFailureAfterAllStartedChildren) {
  Scheduler scheduler(3);
  std::barrier started(3);
  std::latch highest_failed(1);
  std::atomic<int> ended = 0;
  const auto child = [&](size_t index) {
    started.arrive_and_wait();
    // Child 2 fails first in time and lets the other two go on, so the expected "child 0" shows
    // that the index decides. The remaining 97 children are not started after a failure.
    index == 2 ? highest_failed.count_down() : highest_failed.wait();
    ++ended;
    throw Failure("child " + std::to_string(index));
  };
  EXPECT_THAT([&] { scheduler.ForkJoin(100, child); }, FailsWith("child 0"));
  EXPECT_EQ(ended, 3);
}

TEST(Scheduler, RunsActionsInOrderAndFinishesThemBeforeItsEnd) {
  std::vector<int> order;
  {
    Scheduler scheduler(1);
    const auto failing = scheduler.Run([] { throw Failure("own"); });
    for (int i = 0; i < 4; ++i) scheduler.Run([&order, i] { order.push_back(i); });
    EXPECT_THAT([&] { failing.Wait(); }, FailsWith("own"));
  }
  // The scheduler's end has run the queued actions by now, so the vector is complete. The failure
  // of the first action did not stop them.
  EXPECT_THAT(order, ElementsAre(0, 1, 2, 3));
  EXPECT_THAT([] { Scheduler(0); }, FailsWith<PreconditionException>("maxDegreeOfParallelism"));
}

TEST(Scheduler, AWorkerRunsTheActionItWaitsFor) {
  Scheduler scheduler(1);
  bool ran = false;
  // The only worker waits for an action that is queued behind it, so it has to run that action
  // itself.
  scheduler.Run([&] { scheduler.Run([&] { ran = true; }).Wait(); }).Wait();
  EXPECT_TRUE(ran);
}

TEST(Scheduler, MayLoseItsLastOwnerOnAWorker) {
  auto runner = std::make_shared<const QdTask>(ThreadLimit{2});
  const std::weak_ptr<const QdTask> watched = runner;
  const Completion<> released;
  const auto task = runner->Run([runner, released] {
    released.Wait();
    runner->ForkJoin(4, [](size_t) {});
  });
  // Leaves the closure as the last owner before it is released, so the runner is destroyed on one
  // of its own workers. Its end must not wait for that same thread.
  runner.reset();
  released.TrySetResult();
  task.Wait();
  EXPECT_TRUE(watched.expired());
}

TEST(Scheduler, WorkersDoNotInheritTheRoundingMode) {
  int mode = FE_UPWARD;
  // A new thread starts with the floating-point environment of its creator, so the mode is set
  // before the scheduler exists. It is restored before the check to keep other tests unaffected.
  std::fesetround(mode);
  Scheduler(1).ForkJoin(1, [&](size_t) { mode = std::fegetround(); });
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(mode, FE_TONEAREST);
}

TEST(QdTask, FollowsTheLimitOnlyWithNewWork) {
  std::atomic<int> limit = 1;
  const QdTask runner([&] { return ThreadLimit{limit}; });
  EXPECT_EQ(runner.ToString(), "QdTask{ThreadLimit { Limit = 1 }}");
  runner.ForkJoin(1, [&](size_t) {
    limit = 2;
    runner.ForkJoin(1, [&](size_t) {
      // The limit is already 2, but work in progress keeps the scheduler it began with. The new
      // value of 3 is seen once the outermost fork has ended.
      EXPECT_EQ(runner.Concurrency(), 1);
      limit = 1;
      runner.ForkJoin(1, [&](size_t) { limit = 3; });
    });
  });
  EXPECT_EQ(runner.Concurrency(), 3);
  limit = 0;
  EXPECT_EQ(runner.Concurrency(), ProcessorCount());
  EXPECT_EQ(runner.ToString(), "QdTask{}");
}

TEST(ThreadLimit, AnyLimitBeatsNone) {
  // Zero stands for no limit. Of two real limits the smaller holds.
  for (const auto [a, b, combined] : {std::array{0, 6, 6}, {8, 0, 8}, {8, 6, 6}, {0, 0, 0}}) {
    EXPECT_EQ(ThreadLimit::Combine({a}, {b}).Limit, combined);
  }
}

}  // namespace
}  // namespace quandrel
