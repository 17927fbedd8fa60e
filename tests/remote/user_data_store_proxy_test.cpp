/*
 * Tests the proxy's background check, which fetches the stored session again every ten seconds
 * while it is wanted. The transport is a mock and time is a manual clock, so a test moves the
 * clock, waits for the check to go back to sleep and reads the session's counter. The counter
 * tells which reply was stored last.
 */
#include "remote/user_data_store_proxy.h"

#include <future>

#include "domain/json/dto.h"
#include "domain/settings/settings.h"
#include "domain/user/result_with_meta.h"
#include "remote/internal_api_client.h"
#include "remote/mock_transport.h"
#include "support/manual_clock.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

using namespace std::literals;
using testing::Return;
using testing::Throw;

class UserDataProxy : public testing::Test {
 protected:
  UserDataProxy() {
    // The reply to any call can carry a session. This one puts counter 0 into the proxy's store,
    // so later lookups need no fetch.
    EXPECT_CALL(*transport_, Send).WillOnce(Return(Ok(ToJsonText(ResultWithMetaDto<>{SessionNumber(0)}))));
    proxy_->Client().DeleteBlind(1, id_);
    // The check has to be asleep before a test moves the clock, or it would miss the move.
    clock_->WaitForSleepers(1);
  }

  ~UserDataProxy() override {
    // Destroying the proxy ends its check, and the wait lets it finish before the clock and the
    // mock go away.
    proxy_.reset();
    WaitForAllFlows();
  }

  Session SessionNumber(int counter) const {
    return {.Id = id_, .ActivityDate = DateTime::FromUtc(ManualClock::kStart + 24h), .Counter = counter};
  }

  HttpResponse SessionReply(int counter) const { return Ok(ToJsonText(SessionNumber(counter))); }

  /// Moves the clock, lets the check run and gives the counter of the stored session.
  int CounterAfter(Duration duration) const {
    clock_->Advance(duration);
    clock_->WaitForSleepers(1);
    return proxy_->FindSession(id_).value().Counter;
  }

  const Guid id_ = Guid::New();
  const std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  const std::shared_ptr<MockTransport> transport_ = std::make_shared<MockTransport>();
  const std::shared_ptr<QuandrelInternalApiClient> client_ =
      std::make_shared<QuandrelInternalApiClient>("http://host", transport_, clock_);
  std::optional<UserDataStoreProxy> proxy_{std::in_place, client_, clock_, QuandrelSettings{}};
};

// The first request comes at 10s, so the check runs at 20s and not at 19s. A jump of 30 minutes
// gives one refresh, not one for each period passed. The second request comes at 30min 20s. A
// check 10s before its hour ends still refreshes, and one exactly at the end does not.
TEST_F(UserDataProxy, RefreshesEveryPeriodButOnlyForAnHourAfterBeingAsked) {
  int counter = 0;
  EXPECT_CALL(*transport_, Send).WillRepeatedly([&] { return SessionReply(++counter); });
  EXPECT_EQ(CounterAfter(10s), 0);

  proxy_->ExtendSessionChecks();
  EXPECT_EQ(CounterAfter(9s), 0);
  EXPECT_EQ(CounterAfter(1s), 1);
  EXPECT_EQ(CounterAfter(30min), 2);

  proxy_->ExtendSessionChecks();
  EXPECT_EQ(CounterAfter(1h - 10s), 3);
  EXPECT_EQ(CounterAfter(10s), 3);
}

// A time-out and a status of 500 both leave the old session in place, and the third check still
// runs.
TEST_F(UserDataProxy, KeepsCheckingAfterATimeOutOrAFault) {
  EXPECT_CALL(*transport_, Send)
      .WillOnce(Throw(OperationCanceledException("timed out")))
      .WillOnce(Return(HttpResponse{500}))
      .WillOnce(Return(SessionReply(1)));
  proxy_->ExtendSessionChecks();

  EXPECT_EQ(CounterAfter(10s), 0);
  EXPECT_EQ(CounterAfter(10s), 0);
  EXPECT_EQ(CounterAfter(10s), 1);
}

TEST_F(UserDataProxy, StopsItsCheckWhenDestroyedAndLeavesTheClientWorking) {
  std::promise<std::stop_token> check;
  EXPECT_CALL(*transport_, Send)
      .WillOnce([&](const HttpRequest&, std::stop_token stop) {
        check.set_value(stop);
        return SessionReply(1);
      })
      .WillOnce(Return(Ok(ToJsonText(ResultWithMetaDto<>{SessionNumber(2)}))));
  proxy_->ExtendSessionChecks();
  EXPECT_EQ(CounterAfter(10s), 1);

  proxy_.reset();

  EXPECT_TRUE(check.get_future().get().stop_requested());
  // The client is shared and outlives the proxy. This reply carries a session too, which must do
  // no harm now that the proxy is gone.
  client_->DeleteBlind(1, id_);
}

}  // namespace
}  // namespace quandrel
