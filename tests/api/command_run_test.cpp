/*
 * Tests that a command runs once however many ask for its result, how the history tracks it, and
 * how it appears as text. Runs and history share a manual clock, so the times in the expected
 * texts are exact. The small commands below build on one another, each adding one feature that a
 * run can detect.
 */
#include "api/tracking/command_run.h"

#include <functional>
#include <future>
#include <latch>

#include <gmock/gmock.h>

#include "support/manual_clock.h"

namespace quandrel {
namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;
using testing::SizeIs;

// The derived commands inherit kName, which is why their texts also begin with WorkCommand.
struct WorkCommand {
  static constexpr std::string_view kName = "WorkCommand";

  std::function<int()> Work = [] { return 0; };

  int Execute() const { return Work(); }
};

struct CachedCommand : WorkCommand {
  std::string CacheKey() const { return "key"; }
};

struct NumberedCommand : CachedCommand {
  int Number = 0;

  int Subject() const { return Number; }
};

struct PollingCommand : WorkCommand {
  static constexpr bool kIsPolling = true;
};

class CommandRunTest : public testing::Test {
 protected:
  template <class T>
  CommandRun<T> RunOf(T command) {
    return {std::move(command), history_, clock_};
  }

  const std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  // Declared after the clock because members are initialised in order and the history is given the
  // clock.
  CommandHistory history_{clock_};
};

TEST_F(CommandRunTest, RunsOnceForAllWhoAskAndIsTrackedMeanwhile) {
  // The first latch tells the test that the work is under way; the second holds the work there
  // while the test looks at the running state.
  std::latch begun(1), may_end(1);
  int executions = 0;
  auto run = RunOf(WorkCommand{[&] {
    begun.count_down();
    may_end.wait();
    // A second execution would return 42, so three results of 41 prove that there was just one.
    return 40 + ++executions;
  }});
  clock_->Advance(1s);
  EXPECT_EQ(run.ToString(), "WorkCommand{Init, 1.00s}");
  EXPECT_THAT(history_.Snapshot().Running, IsEmpty());

  auto first = std::async(std::launch::async, [&] { return run.Result(); });
  auto second = std::async(std::launch::async, [&] { return run.Result(); });
  begun.wait();
  clock_->Advance(1s);
  EXPECT_EQ(run.Status(), CommandStatus::Running);
  // Debug keeps the text from the moment of the start, Init at 1.00s, while the stopwatch goes on
  // to 2.00s.
  EXPECT_EQ(ToStringSafe(history_.Snapshot().Running),
            "{Command { Type = WorkCommand, Debug = WorkCommand{Init, 1.00s}, Stopwatch = 2.00s }}");

  may_end.count_down();
  EXPECT_THAT((std::array{first.get(), second.get(), run.Result()}), testing::Each(41));
  clock_->Advance(1s);
  // The last second passed after the end, so the time stays at 2.00s.
  EXPECT_EQ(run.ToString(), "WorkCommand{Success, 2.00s}");
  EXPECT_THAT(history_.Snapshot().Running, IsEmpty());
  EXPECT_THAT(history_.Snapshot().Recent, SizeIs(1));
}

TEST_F(CommandRunTest, AFailureEndsTheRunAndReachesEveryRequest) {
  auto faulted = RunOf(WorkCommand{[]() -> int { throw std::bad_alloc(); }});
  auto cancelled = RunOf(WorkCommand{[]() -> int { throw OperationCanceledException(); }});
  // The second request gets the same failure, and two recent entries for four requests show that
  // each run was tracked once.
  for (int request = 0; request < 2; ++request) {
    EXPECT_THROW(faulted.Result(), std::bad_alloc);
    EXPECT_THROW(cancelled.Result(), OperationCanceledException);
  }
  EXPECT_EQ(faulted.Status(), CommandStatus::Faulted);
  EXPECT_EQ(cancelled.Status(), CommandStatus::Cancelled);
  EXPECT_THAT(history_.Snapshot().Running, IsEmpty());
  EXPECT_THAT(history_.Snapshot().Recent, SizeIs(2));
}

TEST_F(CommandRunTest, TheTextShowsTheSubjectOrElseTheCacheKey) {
  EXPECT_THAT(RunOf(CachedCommand{}).ToString(), testing::StartsWith("WorkCommand{CacheKey=key, Init, "));
  // This command has a cache key as well, inherited, but its subject takes precedence.
  EXPECT_THAT(RunOf(NumberedCommand{.Number = 7}).ToString(), testing::StartsWith("WorkCommand{7, Init, "));
}

TEST_F(CommandRunTest, TheLastThousandAreKeptAndPollsDoNotDisplaceThem) {
  // This makes 1001 numbered runs, one more than is kept, so number 0 drops out and 1 becomes the
  // oldest. The polls in between take none of the places.
  for (int number = 0; number <= 1000; ++number) {
    RunOf(NumberedCommand{.Number = number}).Result();
    RunOf(PollingCommand{}).Result();
  }
  const auto recent = history_.Snapshot().Recent;
  ASSERT_THAT(recent, SizeIs(1000));
  EXPECT_THAT(recent.front().Debug, testing::StartsWith("WorkCommand{1, "));
  EXPECT_THAT(recent.back().Debug, testing::StartsWith("WorkCommand{1000, "));
}

TEST_F(CommandRunTest, PollsAreForgottenAtTheFirstEndAfterTheirWindow) {
  const auto polls_after = [&](Duration wait, auto command) {
    clock_->Advance(wait);
    RunOf(command).Result();
    return history_.Snapshot().Polling.size();
  };
  EXPECT_EQ(polls_after(1min, PollingCommand{}), 1);
  EXPECT_EQ(polls_after(5s, PollingCommand{}), 2);
  // The first poll is now 10 seconds old and still kept. One second later both are gone, although
  // the second is only 6 seconds old, so polls are dropped together.
  EXPECT_EQ(polls_after(5s, WorkCommand{}), 2);
  EXPECT_EQ(polls_after(1s, WorkCommand{}), 0);
  EXPECT_EQ(polls_after(1min, PollingCommand{}), 1);
}

}  // namespace
}  // namespace quandrel
