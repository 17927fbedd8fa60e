/*
 * Tests the client's session store with a mocked fetch and a clock that moves only by hand. The
 * store answers from what it has registered or fetched, and calls the fetch for an unknown id. The
 * strict mock fails a test on an unexpected fetch, so the expected calls also prove which lookups
 * were answered from memory.
 */
#include "remote/session_store.h"

#include <latch>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "support/manual_clock.h"
#include "utilities/failure.h"

namespace quandrel {
namespace {

using namespace std::literals;
using testing::_;
using testing::Return;
using testing::Throw;

class SessionStore : public testing::Test {
 protected:
  static Session ValidFor(const Guid& id, Duration duration) {
    return {.Id = id, .ActivityDate = DateTime::FromUtc(ManualClock::kStart + duration)};
  }

  const Guid id_ = Guid::Parse("00000000-0000-0000-0000-000000000001");
  const Guid other_id_ = Guid::Parse("00000000-0000-0000-0000-000000000002");
  const Session session_ = ValidFor(id_, 1h);
  const std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  testing::StrictMock<testing::MockFunction<ClientSessionStore::Fetch>> fetch_;
  ClientSessionStore store_{fetch_.AsStdFunction(), clock_};
};

// A session still counts at the exact moment of its ActivityDate and is gone a microsecond later.
// The lookup after that gives nullopt without a second fetch. A newly registered session replaces
// the old one, even when it has already expired.
TEST_F(SessionStore, FetchesOnceAndAnswersUntilTheSessionExpires) {
  // One hour after the clock's start, written in another zone.
  const Session session{.Id = id_, .ActivityDate = *DateTime::TryParse("2024-01-01T04:00:00+03:00")};
  EXPECT_CALL(fetch_, Call(id_, _)).WillOnce(Return(session));

  EXPECT_EQ(store_.FindSession(id_), session);
  clock_->Advance(1h);
  EXPECT_EQ(store_.FindSession(id_), session);
  clock_->Advance(1us);
  EXPECT_EQ(store_.FindSession(id_), std::nullopt);

  store_.RegisterSession(ValidFor(id_, 2h));
  EXPECT_EQ(store_.FindSession(id_), ValidFor(id_, 2h));
  store_.RegisterSession(ValidFor(id_, 0h));
  EXPECT_EQ(store_.FindSession(id_), std::nullopt);
}

// A Failure turns into nullopt and a cancellation passes through, and after either the next lookup
// fetches again. An empty answer is kept, so the other id is fetched once for two lookups.
TEST_F(SessionStore, RemembersAnEmptyAnswerButNoFailure) {
  EXPECT_CALL(fetch_, Call(id_, _))
      .WillOnce(Throw(Failure("refused")))
      .WillOnce(Throw(OperationCanceledException("timed out")))
      .WillOnce(Return(session_));
  EXPECT_CALL(fetch_, Call(other_id_, _)).WillOnce(Return(std::nullopt));

  EXPECT_EQ(store_.FindSession(id_), std::nullopt);
  EXPECT_THROW(store_.FindSession(id_), OperationCanceledException);
  EXPECT_EQ(store_.FindSession(id_), session_);
  EXPECT_EQ(store_.FindSession(other_id_), std::nullopt);
  EXPECT_EQ(store_.FindSession(other_id_), std::nullopt);
}

// The lookup returns what its own fetch gave, but the session registered meanwhile stays in the
// store and answers the next lookup.
TEST_F(SessionStore, KeepsASessionRegisteredDuringAFetchHoweverThatEnds) {
  EXPECT_CALL(fetch_, Call(id_, _)).WillOnce([&] {
    store_.RegisterSession(ValidFor(id_, 2h));
    return session_;
  });
  EXPECT_CALL(fetch_, Call(other_id_, _)).WillOnce([&]() -> Session {
    store_.RegisterSession(ValidFor(other_id_, 2h));
    throw Failure("refused");
  });

  EXPECT_EQ(store_.FindSession(id_), session_);
  EXPECT_EQ(store_.FindSession(id_), ValidFor(id_, 2h));
  EXPECT_EQ(store_.FindSession(other_id_), std::nullopt);
  EXPECT_EQ(store_.FindSession(other_id_), ValidFor(other_id_, 2h));
}

TEST_F(SessionStore, SharesOneFetchAmongConcurrentLookups) {
  constexpr int kCallers = 8;
  std::latch started(kCallers);
  EXPECT_CALL(fetch_, Call(id_, _)).WillOnce([&] {
    // The fetch waits until all eight threads have started. A thread that looks up late finds the
    // stored answer, so one fetch is enough either way.
    started.wait();
    return session_;
  });

  std::vector<std::jthread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      started.count_down();
      EXPECT_EQ(store_.FindSession(id_), session_);
    });
  }
}

// An expired or empty answer leaves the stored session in place, and a current one replaces it.
// The third refresh fails at the first id, so the other one is asked only twice.
TEST_F(SessionStore, RefreshTakesOnlyCurrentAnswersAndEndsAtAFailure) {
  store_.RegisterSession(session_);
  store_.RegisterSession(ValidFor(other_id_, 1h));
  EXPECT_CALL(fetch_, Call(id_, _))
      .WillOnce(Return(ValidFor(id_, -1s)))
      .WillOnce(Return(ValidFor(id_, 2h)))
      .WillOnce(Throw(Failure("down")));
  EXPECT_CALL(fetch_, Call(other_id_, _)).Times(2).WillRepeatedly(Return(std::nullopt));

  store_.RefreshSessions({});
  EXPECT_EQ(store_.FindSession(id_), session_);
  store_.RefreshSessions({});
  EXPECT_THROW(store_.RefreshSessions({}), Failure);
  EXPECT_EQ(store_.FindSession(id_), ValidFor(id_, 2h));
  EXPECT_EQ(store_.FindSession(other_id_), ValidFor(other_id_, 1h));
}

}  // namespace
}  // namespace quandrel
