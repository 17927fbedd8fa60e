/*
 * Runs flows on a clock that the tests move by hand, so timeouts, periods and retry pauses need no
 * real waiting. A test starts a flow, waits until it sleeps on the clock, advances the time and
 * reads the outcome from the returned completion. The fixture shares one clock, one stop source
 * and one run counter between the test's thread and its flows. At its end it asks for a stop and
 * then waits for the flows, since their lambdas may still use the fixture.
 */
#include "utilities/concurrency/flow.h"

#include <atomic>

#include "support/manual_clock.h"
#include "support/throws.h"
#include "utilities/concurrency/control_token.h"
#include "utilities/concurrency/periodic_loop.h"
#include "utilities/concurrency/retry.h"

namespace quandrel {
namespace {

using namespace std::chrono_literals;

class Flows : public testing::Test {
 protected:
  // The stop has to come before the wait: a loop that is still running ends through this token,
  // and the wait would otherwise hang on it.
  ~Flows() override {
    stop_.request_stop();
    WaitForAllFlows();
  }

  Completion<> StartLoop(std::function<void()> action, LoopTiming timing) {
    return StartPeriodicLoop(std::move(action), timing, clock_, stop_.get_token());
  }

  // The flow must be asleep before time moves. An earlier advance would pass unnoticed, and the
  // flow would then wait for a time that the test no longer adds.
  void AdvanceOnceAsleep(Duration duration) {
    clock_->WaitForSleepers(1);
    clock_->Advance(duration);
  }

  const std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::stop_source stop_;
  std::atomic<int> runs_ = 0;
};

TEST_F(Flows, HandOverTheirOutcomeAfterReleasingWhatTheyOwn) {
  const auto owned = std::make_shared<int>(7);
  // The unique_ptr makes the closure move-only. The sum is 7 + 1 = 8, and the use count is back to
  // 1 as soon as Get returns, so the closure is destroyed before the outcome is published.
  EXPECT_EQ(StartFlow([owned, more = std::make_unique<int>(1)] { return *owned + *more; }).Get(), 8);
  EXPECT_EQ(owned.use_count(), 1);

  const Completion<> failed = StartFlow([owned] { throw Failure("broken"); });
  EXPECT_THAT([&] { failed.Get(); }, FailsWith("broken"));
  EXPECT_EQ(owned.use_count(), 1);
}

TEST_F(Flows, OutliveATimeOutAndACancelledWait) {
  const Completion<int> gate;
  const auto work = StartFlow([gate] { return gate.Get(); });
  const auto timed = StartFlow([&] { return work.WithTimeout(250ms, *clock_); });
  const auto cancelled = StartFlow([&] { return work.WithTimeout(1h, *clock_, stop_.get_token()); });
  // The two sleepers are the timed waits, as the work itself waits on the gate and not on the
  // clock. Advancing by 250 ms reaches just the first deadline; the one-hour wait ends through the
  // stop.
  clock_->WaitForSleepers(2);
  clock_->Advance(250ms);
  EXPECT_THAT([&] { timed.Get(); }, FailsWith<TimeoutException>("Task did not complete for 250 ms"));
  stop_.request_stop();
  EXPECT_THROW(cancelled.Get(), OperationCanceledException);

  EXPECT_FALSE(work.IsCompleted());
  gate.TrySetResult(5);
  EXPECT_EQ(work.WithTimeout(1s, *clock_), 5);
  // The stop request wins here although the work already has its result of 5.
  EXPECT_THROW(work.WithCancellation(stop_.get_token()), OperationCanceledException);
}

TEST(Completion, KeepsItsFirstOutcome) {
  // The temporary is destroyed at the end of this statement, which completes its source with the
  // default value, 0. Later outcomes are then refused.
  const Completion<int> abandoned = DisposableCompletion<int>().Source();
  EXPECT_EQ(abandoned.Get(), 0);
  EXPECT_FALSE(abandoned.TrySetException(std::make_exception_ptr(Failure("late"))));
  EXPECT_THROW(abandoned.CompleteAfter([] { return 1; }), InvalidOperationException);
  EXPECT_EQ(abandoned.Get(), 0);
}

TEST_F(Flows, ALoopSurvivesFaultsUntilItIsStopped) {
  const auto loop = StartLoop([&] { throw Failure(std::to_string(++runs_)); }, {.Period = 1s});
  // The first run comes at once. At 999 ms the loop still sleeps with one run made; one more
  // millisecond completes the period and brings the second.
  AdvanceOnceAsleep(999ms);
  clock_->WaitForSleepers(1);
  EXPECT_EQ(runs_, 1);
  AdvanceOnceAsleep(1ms);
  clock_->WaitForSleepers(1);
  stop_.request_stop();
  EXPECT_THROW(loop.Get(), OperationCanceledException);

  // With the stop already requested, a new loop ends normally without a run, so the counter stays
  // at 2.
  StartLoop([&] { ++runs_; }, {.Period = 1s}).Get();
  EXPECT_EQ(runs_, 2);
}

TEST_F(Flows, ALoopLeavesASlowRunBehindAndEndsOnAFatalOne) {
  const Completion<> first_began, gate;
  const auto action = [first_began, gate] {
    // The first run sets the completion and blocks on the gate. The second finds it set, and its
    // bad_alloc ends the loop, unlike the ordinary failures above.
    if (!first_began.TrySetResult()) throw std::bad_alloc();
    gate.Wait();
  };
  const auto loop = StartLoop(action, {.Period = 1s, .Timeout = 1min});
  first_began.Wait();
  AdvanceOnceAsleep(1min);
  AdvanceOnceAsleep(1s);
  EXPECT_THROW(loop.Get(), std::bad_alloc);
  // The run left behind still waits here; unless it is let go, the fixture's wait for all flows
  // would hang.
  gate.TrySetResult();
}

TEST_F(Flows, RetryWaitsBetweenTries) {
  // Two failures and two pauses of 1 s come before the third try, which therefore reads 2 s on the
  // clock.
  const auto third_time = [&] { return ++runs_ == 3 ? clock_->Read() : throw Failure("not yet"); };
  const auto result = StartFlow([&] { return Retry(third_time, {3, 1s}, "", *clock_); });
  AdvanceOnceAsleep(1s);
  AdvanceOnceAsleep(1s);
  EXPECT_EQ(result.Get(), 2s);
}

TEST_F(Flows, RetryCollectsFaultsButNotACancellation) {
  const auto result = StartFlow([&] { Retry([&] { throw Failure(std::to_string(++runs_)); }, {3}, "Ping", *clock_); });
  result.Wait();
  EXPECT_EQ(ToStringWithData(result.Exception()),
            "AggregateException: RetriesHelper: could not execute operation after 3 tries, retries finished. "
            "Details: Ping\n ---> Failure: 1\n ---> Failure: 2\n ---> Failure: 3\n");
  // This runs on the test's own thread with nobody to advance the clock, so a pause before another
  // try would hang.
  EXPECT_THROW(Retry([] { throw ObjectDisposedException("client"); }, {3, 1s}, "", *clock_), ObjectDisposedException);
}

TEST_F(Flows, APauseHoldsWorkUntilResumedOrCancelled) {
  EXPECT_TRUE(ControlToken().Check());
  for (const bool cancel : {false, true}) {
    const ControlTokenSource source;
    source.Pause();
    // Pauses do not add up: a single Resume undoes both.
    source.Pause();
    const Completion<> started;
    const auto work = StartFlow([started, token = source.Token()] {
      started.TrySetResult();
      return std::pair{token.Check(), token.IsPaused()};
    });
    started.Wait();
    // Real time has to pass here, since nothing moves the manual clock.
    EXPECT_FALSE(work.WaitFor(1ms, *Clock::System()));
    cancel ? source.Cancel() : source.Resume();
    EXPECT_EQ(work.Get(), std::pair(!cancel, false));
  }
}

TEST(ControlToken, StaysCancelledAndIgnoresPauses) {
  const ControlTokenSource source;
  source.Cancel();
  source.Pause();
  EXPECT_EQ(source.Token().ToString(), "ControlToken{Cancelled, PauseToken{IsPaused=False}}");
  EXPECT_TRUE(source.Token().StopToken().stop_requested());
  EXPECT_THROW(source.Token().ThrowIfCancellationRequested(), OperationCanceledException);
  EXPECT_THROW(source.Token().WaitWhilePaused(), OperationCanceledException);
}

}  // namespace
}  // namespace quandrel
