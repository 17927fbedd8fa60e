#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "service/http_server.h"
#include "service/service.h"
#include "service_fixture.h"
#include "support/temporary_folder.h"

namespace quandrel {
namespace {

using namespace std::chrono_literals;

HttpAnswer Empty(const HttpCall&) { return {.Body = "{}"}; }

TEST(SlowCallerTest, CallersWhoseHeadsOrBodiesAreSlowKeepNoOtherCallerWaiting) {
  const HttpServer server(0, Empty, {}, {.RequestTime = 1h, .IdleTime = 1h, .StallTime = 1h});
  // Each kind more than there are workers.
  std::vector<std::unique_ptr<Connection>> slow;
  for (int i = 0; i < 60; ++i) {
    slow.push_back(std::make_unique<Connection>(PortOf(server.Address())));
    slow.back()->Send(i % 2 == 0 ? "POST /slow HTTP/1.1\r\nHost: x\r\n"
                                 : "POST /slow HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{\"partly\":");
  }
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Fetch("GET", server.Address() + "/other").Status, 200) << i;
  for (const auto& connection : slow) EXPECT_FALSE(connection->ClosedWithin(0ms));
}

/// More than there are workers.
size_t ManyCallers() { return std::max(8U, std::thread::hardware_concurrency()) + 4; }

TEST(SlowCallerTest, AHeadThatAnotherReaderWouldReadForAnotherLengthHoldsNoWorker) {
  const HttpServer server(0, Empty, {}, {.RequestTime = 1h, .IdleTime = 1h, .StallTime = 1h});
  // Counted as one byte, whole here; read as 100 MB, a reader would wait for the rest for as long as the caller likes.
  std::vector<std::unique_ptr<Connection>> callers;
  for (size_t i = 0; i < ManyCallers(); ++i) {
    callers.push_back(std::make_unique<Connection>(PortOf(server.Address())));
    callers.back()->Send("POST /smuggled HTTP/1.1\r\nContent-Length : 1\r\nContent-Length: 100000000\r\n\r\nx");
  }
  EXPECT_EQ(Fetch("GET", server.Address() + "/other", "", 1min).Status, 200);
  for (const auto& caller : callers) EXPECT_EQ(caller->ReceiveReply().Status, 400);
}

TEST(SlowCallerTest, CallersThatReadSlowlyHoldNoWorkerAndGetTheirWholeReplies) {
  // Far more than the socket's buffers take, so a worker that wrote it would wait for the caller.
  constexpr size_t kReply = size_t{8} << 20;
  const HttpServer server(0,
                          [&](const HttpCall& call) {
                            return call.Path == "/large" ? HttpAnswer{.Body = std::string(kReply, 'x')} : Empty(call);
                          },
                          {}, {.RequestTime = 1h, .IdleTime = 1h, .StallTime = 1h});
  std::vector<std::unique_ptr<Connection>> readers;
  for (size_t i = 0; i < ManyCallers(); ++i) {
    readers.push_back(std::make_unique<Connection>(PortOf(server.Address()), 4096));
    readers.back()->Send("GET /large HTTP/1.1\r\n\r\n");
  }
  // None of them has read a byte yet.
  EXPECT_EQ(Fetch("GET", server.Address() + "/other", "", 1min).Status, 200);
  for (const auto& reader : readers) {
    const Reply reply = reader->ReceiveReply();
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body.size(), kReply);
  }
}

TEST(SlowCallerTest, ABodyThatStopsComingGivesBackItsRoomToOneThatNeedsIt) {
  constexpr size_t kBudget = size_t{1} << 20;
  // Any body counts as stalled at once.
  const HttpServer server(0, Empty, {}, {.RequestTime = 1h, .IdleTime = 1h, .StallTime = 0ms, .BodyBytes = kBudget});
  const std::string head = fmt::format("POST /paused HTTP/1.1\r\nContent-Length: {}\r\n\r\n", kBudget);
  // While no other body needs the room, a body that pauses keeps it: a caller on a busy machine may pause for long.
  Connection paused(PortOf(server.Address()));
  paused.Send(head + std::string(kBudget - 8, 'x'));
  // The reception has read the paused body, and waited on it, before it answers this.
  EXPECT_EQ(Fetch("GET", server.Address() + "/other", "", 1min).Status, 200);
  paused.Send("12345678");
  EXPECT_EQ(paused.ReceiveReply().Status, 200);

  Connection stalled(PortOf(server.Address()));
  stalled.Send(head + std::string(kBudget - 8, 'x'));
  EXPECT_EQ(Fetch("GET", server.Address() + "/other", "", 1min).Status, 200);
  EXPECT_EQ(Fetch("POST", server.Address() + "/other", std::string(kBudget - 8, 'y'), 1min).Status, 200);
  const Reply refused = stalled.ReceiveReply();
  EXPECT_EQ(refused.Status, 400);
  EXPECT_THAT(refused.Body, testing::HasSubstr(R"("errorCode":"QD11")"));
  EXPECT_THAT(refused.Body, testing::HasSubstr("too slowly"));
}

TEST(SlowCallerTest, ALargeReplyTakesTheRoomOfOneThatStalledAndOfNoOther) {
  constexpr size_t kReply = size_t{8} << 20;
  for (const auto stall : {1h, 0h}) {
    const HttpServer server(0, [&](const HttpCall&) { return HttpAnswer{.Body = std::string(kReply, 'x')}; }, {},
                            {.RequestTime = 1h, .IdleTime = 1h, .StallTime = stall, .ReplyBytes = kReply * 3 / 2});
    Connection first(PortOf(server.Address()), 4096);
    first.Send("GET /large HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(first.HeardWithin(1min));  // Its reply holds its room.
    const Reply second = Fetch("GET", server.Address() + "/large", "", 1min);
    const Reply rest = first.ReceiveReply();
    if (stall == 0h) {
      EXPECT_EQ(second.Body.size(), kReply);
      EXPECT_LT(rest.Body.size(), kReply) << "The stalled reply is dropped";
    } else {
      EXPECT_EQ(second.Status, 400);
      EXPECT_THAT(second.Body, testing::HasSubstr("as many replies as it can at once"));
      EXPECT_EQ(rest.Body.size(), kReply);
    }
  }
}

TEST(SlowCallerTest, AReplyLargerThanTheWholeRoomOfRepliesIsWrittenWhenItHasTheRoomToItself) {
  constexpr size_t kReply = size_t{8} << 20;
  const HttpServer server(0, [&](const HttpCall&) { return HttpAnswer{.Body = std::string(kReply, 'x')}; }, {},
                          {.RequestTime = 1h, .IdleTime = 1h, .StallTime = 1h, .ReplyBytes = kReply / 2});
  Connection first(PortOf(server.Address()), 4096);
  first.Send("GET /large HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(first.HeardWithin(1min));
  const Reply second = Fetch("GET", server.Address() + "/large", "", 1min);
  EXPECT_EQ(second.Status, 400);
  EXPECT_THAT(second.Body, testing::HasSubstr("as many replies as it can at once"));
  EXPECT_EQ(first.ReceiveReply().Body.size(), kReply);
}

TEST(SlowCallerTest, ACallIsDroppedOnceItsHeadAndBodyTakeLongerThanTheBound) {
  const HttpServer server(0, Empty, {}, {.RequestTime = 200ms});
  const struct {
    std::string Start, Piece;
  } cases[] = {
      {"GET /head HTTP/1.1\r\n", "X-Line: 1\r\n"},
      {"POST /body HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n", "x"},
  };
  for (const auto& [start, piece] : cases) {
    Connection connection(PortOf(server.Address()));
    connection.Send(start);
    // Each piece comes well within any bound that applies to one read alone; the head would pass its size limit
    // only after thousands of pieces.
    bool closed = false;
    for (int pieces = 0; pieces < 1000 && !closed; ++pieces) {
      closed = connection.ClosedWithin(20ms);
      connection.Send(piece);
    }
    EXPECT_TRUE(closed) << start;
  }
  EXPECT_EQ(Fetch("GET", server.Address() + "/other").Status, 200);
}

TEST(SlowCallerTest, AConnectionThatFallsSilentIsClosedLongBeforeTheBound) {
  const HttpServer server(0, Empty, {}, {.RequestTime = 1h, .IdleTime = 50ms});
  for (const std::string start : {"", "GET /head HTTP/1.1\r\n", "POST /body HTTP/1.1\r\nContent-Length: 9\r\n\r\n{"}) {
    Connection connection(PortOf(server.Address()));
    connection.Send(start);
    EXPECT_TRUE(connection.ClosedWithin(1min)) << start;
  }
}

TEST(SlowCallerTest, BeyondTheConnectionsHeldAtOnceTheOneHeardFromLeastRecentlyIsClosed) {
  constexpr size_t kHeld = 8;
  constexpr size_t kSilent = 20;
  const HttpServer server(0, Empty, {}, {.RequestTime = 1h, .IdleTime = 1h, .Connections = kHeld});
  // Connected one after the other, so each was heard from later than the one before.
  std::vector<std::unique_ptr<Connection>> silent;
  for (size_t i = 0; i < kSilent; ++i) silent.push_back(std::make_unique<Connection>(PortOf(server.Address())));
  for (size_t i = 0; i < kSilent - kHeld; ++i) ASSERT_TRUE(silent[i]->ClosedWithin(1min)) << i;

  // The call takes the place of the oldest left.
  EXPECT_EQ(Fetch("GET", server.Address() + "/other", "", 1min).Status, 200);
  for (size_t i = kSilent - kHeld + 1; i < kSilent; ++i) EXPECT_FALSE(silent[i]->ClosedWithin(0ms)) << i;
}

TEST(SlowCallerTest, TheBodiesHeldAtOnceShareOneBudget) {
  constexpr size_t kBudget = size_t{1} << 20;
  std::promise<void> entered, released;
  const std::shared_future<void> release = released.get_future().share();
  const HttpServer server(0,
                          [&](const HttpCall& call) {
                            if (call.Path == "/hold") {
                              entered.set_value();
                              release.wait();
                            }
                            return Empty(call);
                          },
                          {}, {.BodyBytes = kBudget});
  const std::string most(kBudget * 3 / 5, 'x'), less(kBudget / 3, 'x');

  auto held = std::async(std::launch::async, [&] { return Fetch("POST", server.Address() + "/hold", most); });
  entered.get_future().wait();
  const Reply refused = Fetch("POST", server.Address() + "/other", most);
  EXPECT_EQ(refused.Status, 400);
  EXPECT_THAT(refused.Body, testing::HasSubstr(R"("errorCode":"QD11")"));
  EXPECT_EQ(Fetch("POST", server.Address() + "/other", less).Status, 200);
  released.set_value();
  EXPECT_EQ(held.get().Status, 200);
  EXPECT_EQ(Fetch("POST", server.Address() + "/other", most).Status, 200) << "The held body gave its share back";
}

TEST(SlowCallerTest, OneSessionHoldsNoMoreOfTheBudgetThanOneLargestBody) {
  constexpr size_t kBody = size_t{1} << 20;
  const TemporaryFolder folder;
  const Service service(
      {.Port = 0,
       .DataFolder = folder.Path(),
       .Users = {"ada@example.com", "ben@example.com"},
       .Limits = {
           .RequestTime = 1h, .IdleTime = 1h, .StallTime = 1h, .BodyBytes = 2 * kBody, .CallerBodyBytes = kBody}});
  const auto upsert = [&](int user, const std::string& name) {
    return fmt::format("/QuandrelInternalApi/UpsertUserContent?contentType=t&name={}&sessionId={}", name,
                       service.Sessions().at(user).Id.ToString());
  };

  // A call that takes no body holds none of the budget, whoever makes it: it is answered once its head is read.
  Connection get(PortOf(service.Address()));
  get.Send(fmt::format("GET /QuandrelInternalApi/GetAllNetworks HTTP/1.1\r\nContent-Length: {}\r\n\r\n", kBody));
  ASSERT_TRUE(get.HeardWithin(20s)) << "The body of a GET is waited for";
  EXPECT_EQ(get.ReceiveReply().Status, 413);

  // One session's two largest bodies, each sent but for its last 8 bytes, as a caller who would keep them open does.
  Connection first(PortOf(service.Address())), second(PortOf(service.Address()));
  for (Connection* held : {&first, &second}) {
    held->Send(fmt::format("POST {} HTTP/1.1\r\nContent-Length: {}\r\n\r\n", upsert(0, "held"), kBody));
    held->Send('"' + std::string(kBody - 9, 'x'));
  }
  // Whichever comes second passes what the session may hold once enough of it has been read, and is answered.
  const Connection* refused = nullptr;
  for (const auto until = std::chrono::steady_clock::now() + 20s;
       refused == nullptr && std::chrono::steady_clock::now() < until;) {
    for (const Connection* held : {&first, &second}) {
      if (refused == nullptr && held->HeardWithin(10ms)) refused = held;
    }
  }
  ASSERT_NE(refused, nullptr) << "The session holds two largest bodies at once";
  const Reply reply = refused->ReceiveReply();
  EXPECT_EQ(reply.Status, 400);
  EXPECT_THAT(reply.Body, testing::HasSubstr(R"("errorCode":"QD11")"));

  // Whatever the session holds, another has the rest of the budget: a body as large, of which the line end that a
  // caller sends after it takes nothing.
  Connection other(PortOf(service.Address()));
  other.Send(fmt::format("POST {} HTTP/1.1\r\nContent-Length: {}\r\n\r\n\"{}\"\r\n", upsert(1, "other"), kBody,
                         std::string(kBody - 2, 'y')));
  EXPECT_EQ(other.ReceiveReply().Status, 200);
}

TEST(SlowCallerTest, ABodyRefusedForItsSizeGetsAReport) {
  const HttpServer server(0, Empty);
  Connection connection(PortOf(server.Address()));
  connection.Send(fmt::format("POST /large HTTP/1.1\r\nContent-Length: {}\r\n\r\n", HttpServer::kMaxBodyBytes + 1));
  const std::string reply = connection.ReceiveAll();
  EXPECT_THAT(reply, testing::StartsWith("HTTP/1.1 400 "));
  EXPECT_THAT(reply, testing::HasSubstr(R"("errorCode":"QD3000")"));
  EXPECT_THAT(reply, testing::HasSubstr("The body is larger than 256 MiB"));
}

}  // namespace
}  // namespace quandrel
