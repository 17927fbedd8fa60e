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
  const auto publisher = std::make_shared<HistoryPublisher>([wire](const HistoryItemDto& item) {
    const std::lock_guard lock(wire->Mutex);
    if (wire->Calls++ == 0) throw HttpRequestException("The internal API is away");
    wire->Sent.push_back(item.Id);
    wire->SecondSent.TrySetResult();
  });
  const auto refused = EntryOn("Kc8c3c", 0), later = EntryOn("Qs7s2s", 1);
  publisher->Publish(refused);
  publisher->Publish(later);
  // A publisher that stopped at the failure would never send again.
  ASSERT_TRUE(wire->SecondSent.WaitFor(std::chrono::minutes(1), *Clock::System()));
  WaitForAllFlows();

  const std::lock_guard lock(wire->Mutex);
  EXPECT_EQ(wire->Calls, 2);
  EXPECT_THAT(wire->Sent, testing::ElementsAre(later->Record()->Id));
}

}  // namespace
}  // namespace quandrel
