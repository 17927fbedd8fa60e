/*
 * Drives a HistoryPublisher through a send callback that the tests supply, so each one decides
 * which sends fail by throwing HttpRequestException. Sends run on flows of their own, so the
 * callback keeps what it saw behind a mutex and the tests wait for the flows before they read it.
 * The first test runs on the system clock; the second advances a manual clock and calls RetryDue
 * itself, which makes the retry times exact.
 */
#include "engine/history/history_publisher.h"

#include <gmock/gmock.h>

#include "domain/user/history_item.h"
#include "engine/history/history_descriptor.h"
#include "remote/http/http_transport.h"
#include "support/manual_clock.h"
#include "support/static_fixture.h"
#include "utilities/concurrency/completion.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

std::shared_ptr<const HistoryDescriptor> EntryOn(const std::string& flop, int64_t index) {
  HistoryRecord record =
      HistoryRecord::Create(HistoryRecordType::Normal, "test", DateTime::FromUtc(ManualClock::kStart));
  record.Key = CompoundTaskKey{.Task = SmallBettingTask(flop, "AA", "KK"), .TargetExploitability = "1%"};
  return std::make_shared<HistoryDescriptor>(std::move(record), index);
}

TEST(HistoryPublisher, SendsTheNextEntryAfterASendFails) {
  struct Wire {
    std::mutex Mutex;
    int Calls = 0;
    std::vector<Guid> Sent;
    Completion<> SecondSent;
  };
  const auto wire = std::make_shared<Wire>();
  const auto publisher = std::make_shared<HistoryPublisher>(
      [wire](const HistoryItemDto& item) {
        const std::lock_guard lock(wire->Mutex);
        // Throws before the id is noted, so the refused entry counts in Calls but never reaches
        // Sent.
        if (wire->Calls++ == 0) throw HttpRequestException("The internal API is away");
        wire->Sent.push_back(item.Id);
        wire->SecondSent.TrySetResult();
      },
      Clock::System());
  const auto refused = EntryOn("Kc8c3c", 0), later = EntryOn("Qs7s2s", 1);
  publisher->Publish(refused);
  publisher->Publish(later);
  // A publisher that stopped at the failure would never send again.
  ASSERT_TRUE(wire->SecondSent.WaitFor(std::chrono::minutes(1), *Clock::System()));
  // Lets the flows finish first, so that a surplus send would show as a third call.
  WaitForAllFlows();

  const std::lock_guard lock(wire->Mutex);
  EXPECT_EQ(wire->Calls, 2);
  EXPECT_THAT(wire->Sent, testing::ElementsAre(later->Record()->Id));
}

TEST(HistoryPublisher, SendsARefusedRecordAgainLaterAndLaterUntilItIsKept) {
  struct Service {
    std::mutex Mutex;
    bool IsFull = true;
    std::vector<std::optional<int>> Sent;  ///< The tree size of each record that arrived, or none for a refusal.
  };
  const auto service = std::make_shared<Service>();
  const auto clock = std::make_shared<ManualClock>();
  const auto publisher = std::make_shared<HistoryPublisher>(
      [service](const HistoryItemDto& item) {
        const std::lock_guard lock(service->Mutex);
        // Noted before the throw, so that refusals count as arrivals too.
        service->Sent.push_back(service->IsFull ? std::nullopt : item.TreeSize);
        if (service->IsFull) throw HttpRequestException("database or disk is full");
      },
      clock);
  // Update needs a non-const entry. The cast is valid because EntryOn makes the object itself
  // non-const.
  const auto entry = std::const_pointer_cast<HistoryDescriptor>(EntryOn("Kc8c3c", 0));
  // Waits before it takes the lock: the callback needs the same mutex, so waiting while holding it
  // would never end.
  const auto sent = [&] {
    WaitForAllFlows();
    const std::lock_guard lock(service->Mutex);
    return service->Sent;
  };
  const auto retry_after = [&](Duration wait) {
    clock->Advance(wait);
    publisher->RetryDue();
    return sent().size();
  };

  publisher->Publish(entry);
  EXPECT_EQ(sent().size(), 1);
  EXPECT_THAT(MessageOf(publisher->Failure(entry->Id())), testing::HasSubstr("disk is full"));
  // Two halves make one whole first wait: nothing is sent after the first half, and the second
  // send comes with the second half.
  EXPECT_EQ(retry_after(HistoryPublisher::kFirstWait / 2), 1);
  EXPECT_EQ(retry_after(HistoryPublisher::kFirstWait / 2), 2);
  // Each refusal doubles the wait.
  EXPECT_EQ(retry_after(HistoryPublisher::kFirstWait), 2);
  // The wait is now twice kFirstWait, so it takes both of these advances to bring the third send.
  EXPECT_EQ(retry_after(HistoryPublisher::kFirstWait), 3);
  // Up to the longest.
  for (int waits = 0; waits < 10; ++waits) retry_after(HistoryPublisher::kLongestWait);
  // Three sends, ten from the loop and this one make 14: a wait that grew past kLongestWait would
  // have skipped some.
  EXPECT_EQ(retry_after(HistoryPublisher::kLongestWait), 14);

  // What is sent is the record as it is by then.
  entry->Update(
      [](HistoryDescriptor::State& state) { state.ChangeRecord([](HistoryRecord& record) { record.TreeSize = 7; }); });
  {
    // The lock ends with this block, because the send that the next retry starts takes it again.
    const std::lock_guard lock(service->Mutex);
    service->IsFull = false;
  }
  EXPECT_EQ(retry_after(HistoryPublisher::kLongestWait), 15);
  EXPECT_EQ(sent().back(), 7);
  EXPECT_EQ(publisher->Failure(entry->Id()), nullptr);
  // Once kept, the record is no longer due, so the count stays at 15.
  EXPECT_EQ(retry_after(HistoryPublisher::kLongestWait), 15);
}

}  // namespace
}  // namespace quandrel
