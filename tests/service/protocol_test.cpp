/*
 * Checks what a caller gets back from the service: the status, the error report and what is stored
 * afterwards. The ProtocolTest cases talk over HTTP to the fixture's service. Send, Post, Get and
 * RefusalOf act for the user that user_ selects, while Fetch with UrlOf sends just the query it is
 * given, so a test can come as a stranger. A raw Connection takes over where the exact bytes of
 * the head or a withheld body matter. The RouterTest cases need no socket: they hand a request
 * straight to a Router and examine its answer.
 */
#include <future>

#include <fmt/core.h>

#include "Proto/Domain.pb.h"
#include "domain/user/poker_network.h"
#include "domain/user/user_content.h"
#include "service/router.h"
#include "service_fixture.h"

namespace quandrel {
namespace {

using testing::HasSubstr;
using ProtocolTest = ServiceTest;

// The body from before the restart is kept as text, so the last comparison covers each field of
// the session, its activity date included, and not just its id.
TEST_F(ProtocolTest, ASessionNeverChanges) {
  const std::string before = Send("POST", "GetSession").Body;
  const Session session = FromJsonText<Session>(before).value();
  EXPECT_EQ(session.User->Email, "ada@example.com");
  EXPECT_GT(session.ActivityDate, DateTime::TryParse("2500-01-01"));
  EXPECT_NE(session.Id, service_.SessionOf(1).Id);
  // Another service gives its user another id, so an id does not follow from the user's place in
  // the list alone.
  EXPECT_NE(session.Id, LocalService().SessionOf().Id);

  service_.Restart();
  EXPECT_EQ(Send("POST", "GetSession").Body, before);
}

TEST_F(ProtocolTest, OnlyTheNetworksNeedNoSession) {
  // A GUID that belongs to no session and a text that is no GUID get the same status and body, so
  // the answer does not tell a caller which of them was wrong.
  for (const std::string& query : {"sessionId=" + Guid::New().ToString(), std::string("sessionId=x"), std::string()}) {
    const Reply reply = Fetch("GET", UrlOf("GetAllHistoryItems?" + query));
    EXPECT_EQ(reply.Status, 403);
    EXPECT_EQ(reply.Body, R"({"errorCode":"QD04","errorDescription":"Invalid session"})");
  }
  EXPECT_EQ(FromJsonText<std::vector<PokerNetworkDto>>(Fetch("GET", UrlOf("GetAllNetworks?")).Body)->size(), 1);
}

TEST_F(ProtocolTest, ARefusalSaysWhy) {
  // RefusalOf sends each call as a POST with a valid session and itself expects status 400. That
  // is why GetAllTournaments, which exists for another method, is refused with the method named in
  // the reason.
  const struct {
    std::string Call, Body, Reason;
  } cases[] = {
      {"Shuffle", "", "no such operation"},
      {"GetAllTournaments", "", "no such operation for POST"},
      {"DeleteBlind", "", "id is missing"},
      {"DeleteBlind?id=1.5", "", "id is not a whole number"},
      {"DeleteTournament?id=7", "", "id is not a GUID"},
      {"UpsertTournament", "", "no body"},
      {"UpsertTournament", "{", ""},
      {"UpsertTournament", R"({"speedId":"fast"})", "speedId"},
      {"UpsertHistoryItem", "{}", "needs an id"},
  };
  for (const auto& [call, body, reason] : cases) {
    const ErrorReportDto report = RefusalOf(call, body);
    EXPECT_EQ(report.ErrorCode, "QD3000");
    EXPECT_THAT(report.Message, testing::Optional(HasSubstr(reason))) << call;
  }
}

// Closing a socket that still has unread input makes TCP send a reset, which can destroy a reply
// that the caller has not read yet. These calls are refused while body bytes may still be on their
// way, and the reply must arrive all the same.
TEST_F(ProtocolTest, ARefusalBeforeTheBodyStillReachesTheCaller) {
  const std::string invalid_session = R"({"errorCode":"QD04","errorDescription":"Invalid session"})";
  const std::string stranger = "?name=a&contentType=b&sessionId=" + Guid::New().ToString();
  const std::string large(size_t{4} << 20, 'x');
  // Without asking first, as the library sends: the refusal comes before the body has been read.
  for (int time = 0; time < 20; ++time) {
    // Whether a reset overtakes the reply is a matter of timing, hence the repetition. The body is
    // 10,002 bytes long: the filler and its two quotes.
    const Reply reply = StreamUpload(UrlOf("UpsertUserContent" + stranger), "\"", 10'000, "\"");
    ASSERT_EQ(reply.Status, 403) << "time " << time;
    EXPECT_EQ(reply.Body, invalid_session);
  }
  // The statuses also show the order of the checks. A stranger's GET with a body gets 403, and the
  // same call with a session gets 413, so the session is looked at before the body is refused. A
  // stranger's PUT gets 400 where the POST gets 403, so the method is judged earlier still.
  const struct {
    std::string Method, Call, Body;
    long Status;
  } cases[] = {
      {"POST", "UpsertUserContent" + stranger, large, 403},  // curl waits for leave to send a body this large
      {"GET", "GetAllUserContents" + stranger, large, 403},
      {"GET", "GetAllUserContents?sessionId=" + service_.SessionOf().Id.ToString(), "{}", 413},
      {"PUT", "UpsertUserContent" + stranger, large, 400},
      {"DELETE", "DeleteUserContent?sessionId=" + service_.SessionOf().Id.ToString(), large, 400},
  };
  // Fetch sets a status only after a complete transfer, so a reply lost on the way fails here too.
  for (const auto& [method, call, body, status] : cases) {
    EXPECT_EQ(Fetch(method, UrlOf(call), body).Status, status) << method << " " << call;
  }
  EXPECT_THAT(RefusalOf("Shuffle", large).Message, testing::Optional(HasSubstr("no such operation")));

  // A GET that announces no body at all is answered.
  Connection connection(PortOf(service_.Address()));
  // Written by hand because Fetch leaves out an empty body altogether and so would not send a
  // Content-Length of 0.
  connection.Send("GET /QuandrelInternalApi/GetAllUserContents?sessionId=" + service_.SessionOf().Id.ToString() +
                  " HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(connection.ReceiveReply().Status, 200);
}

// Two calls of user 0 each announce 256 MiB and then stay silent. Both connections live until the
// end of the test, so they are still waiting for their bodies when user 1 makes the small call.
TEST_F(ProtocolTest, BodiesThatAreAnnouncedButNotSentHoldBackNoOtherCall) {
  const std::string head = "POST /QuandrelInternalApi/UpsertUserContent?name=x&contentType=t&sessionId=" +
                           service_.SessionOf(0).Id.ToString() +
                           " HTTP/1.1\r\nContent-Length: 268435456\r\nExpect: 100-continue\r\n\r\n";
  constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  Connection first(PortOf(service_.Address())), second(PortOf(service_.Address()));
  for (Connection* silent : {&first, &second}) {
    silent->Send(head);
    // Asked for their bodies: the reception has read both heads.
    ASSERT_EQ(silent->Receive(kContinue.size()), kContinue);
  }
  // Post takes the session from user_, so from here on the caller is another user than the one
  // whose bodies are outstanding.
  user_ = 1;
  Post("UpsertUserContent?name=small&contentType=t", R"("text")");
}

TEST_F(ProtocolTest, AHeadThatIsNotReadOneWayAloneIsRefusedUnread) {
  // What these heads share is that two readers could disagree on where the body ends. For example,
  // one that accepts a bare LF as a line end finds a Content-Length of 4 in "X: y\nContent-Length:
  // 4", while one that insists on CR LF sees a single header X.
  const struct {
    std::string Header;
    long Status;
    std::string Reason;
  } cases[] = {
      {"Content-Length: 1000abc", 400, "not a number"},
      {"Content-Length: 4e2", 400, "not a number"},
      {"Content-Length: -1", 400, "not a number"},
      {"Content-Length: +4", 400, "not a number"},
      {"Content-Length:", 400, "not a number"},
      {"Transfer-Encoding: chunked", 400, "Content-Length"},
      {"Transfer-Encoding: gzip", 400, "Content-Length"},
      // Each of these a reader that is less strict could take for another length than the one counted.
      {"Content-Length : 1\r\nContent-Length: 100000000", 400, "white space before its colon"},
      {"X: y\nTransfer-Encoding: chunked\r\nContent-Length: 1", 400, "CR LF"},
      {"X: y\nContent-Length: 4", 400, "CR LF"},
      {"X: y\rContent-Length: 4", 400, "CR LF"},
      {"Content-Length: 4\r\nContent-Length: 4", 400, "two Content-Lengths"},
      {"X: a\r\n b\r\nContent-Length: 4", 400, "folded"},
      {"Content-Length: 4\r\nTransfer-Encoding: identity", 400, "both"},
      {"Content-Length\x01: 4", 400, "no name"},
  };
  // The name comes last so that each case can append its own index. A request that was stored by
  // mistake would then show up under that name in the list fetched after the loop.
  const std::string target =
      "/QuandrelInternalApi/UpsertUserContent?contentType=t&sessionId=" + service_.SessionOf().Id.ToString() + "&name=";
  for (size_t i = 0; i < std::size(cases); ++i) {
    Connection connection(PortOf(service_.Address()));
    // A body that fits the length as another reader would read it; the answer comes without waiting for the rest.
    connection.Send(fmt::format("POST {}{} HTTP/1.1\r\nHost: x\r\n{}\r\n\r\n\"ab\"", target, i, cases[i].Header));
    const Reply reply = connection.ReceiveReply();
    EXPECT_EQ(reply.Status, cases[i].Status) << cases[i].Header;
    // A reply that is not JSON becomes an empty report, so the next check fails and prints the
    // body instead of the test ending on an exception.
    const ErrorReportDto report = FromJsonText<ErrorReportDto>(reply.Body).value_or(ErrorReportDto{});
    EXPECT_EQ(report.ErrorCode, "QD3000") << reply.Body;
    EXPECT_THAT(report.Message, testing::Optional(HasSubstr(cases[i].Reason))) << cases[i].Header;
  }
  EXPECT_THAT(Get<std::vector<QuandrelUserContentDto>>("GetAllUserContents"), testing::IsEmpty());

  // A header line of any length is read while the head stays within its bound; and only there.
  Connection connection(PortOf(service_.Address()));
  connection.Send(fmt::format("POST {}long HTTP/1.1\r\nX-Long: {}\r\nContent-Length: 4\r\n\r\n\"ab\"", target,
                              std::string(9000, 'y')));
  EXPECT_EQ(connection.ReceiveReply().Status, 200);
  EXPECT_EQ(Get<std::vector<QuandrelUserContentDto>>("GetAllUserContents").size(), 1);
  // One such line is 8 + 1000 + 2 = 1010 bytes, so 65 of them make 65,650 and pass the bound of
  // 65,536. The 70 sent are enough whatever the length of the request line. No blank line follows,
  // so the refusal has to come before the head ends.
  const std::string overlong = fmt::format("X-Long: {}\r\n", std::string(1000, 'y'));
  Connection endless(PortOf(service_.Address()));
  endless.Send(fmt::format("POST {}endless HTTP/1.1\r\n", target));
  for (int i = 0; i < 70; ++i) endless.Send(overlong);
  const Reply refused = endless.ReceiveReply();
  EXPECT_EQ(refused.Status, 400);
  EXPECT_THAT(refused.Body, HasSubstr("The request line and headers pass 64 KiB"));
}

// All callers share one session and differ in the name they store, so an update lost between
// threads would leave fewer than 24 contents.
TEST_F(ProtocolTest, ServesManyCallersAtOnce) {
  std::vector<std::future<void>> callers;
  for (int i = 0; i < 24; ++i) {
    const std::string call = "UpsertUserContent?contentType=t&name=" + std::to_string(i);
    callers.push_back(std::async(std::launch::async, [this, call] { Post(call, R"("text")"); }));
  }
  // Waits for each caller and rethrows here what its thread threw.
  for (auto& caller : callers) caller.get();
  EXPECT_EQ(Get<std::vector<QuandrelUserContentDto>>("GetAllUserContents").size(), 24);
}

TEST(RouterTest, AnUnexpectedFailureIsNotTheCallersFault) {
  const Session session{.Id = Guid::New()};
  Router router({session});
  // Handlers are registered by bare name, while a request carries the full path with its prefix.
  // An exception that leaves a handler must come out of Answer as a report: bad_alloc with a fixed
  // message, logic_error with its own text.
  router.Post("Grow", [](const Request&) { throw std::bad_alloc(); });
  router.Post("Break", [](const Request&) { throw std::logic_error("a broken invariant"); });
  const struct {
    std::string Call;
    int Status;
    std::string Code, Message;
  } cases[] = {
      {"Grow", 400, "QD11", "The service ran out of memory"},
      {"Break", 500, "QD2006", "a broken invariant"},
  };
  for (const auto& [call, status, code, message] : cases) {
    const HttpAnswer answer =
        router.Answer({"POST", "/QuandrelInternalApi/" + call, {{"sessionId", session.Id.ToString()}}, ""});
    EXPECT_EQ(answer.Status, status) << call;
    const ErrorReportDto report = FromJsonText<ErrorReportDto>(answer.Body).value();
    EXPECT_EQ(report.ErrorCode, code) << call;
    EXPECT_EQ(report.Message, message) << call;
  }
}

TEST(RouterTest, AMessageFollowsTheSessionAndItsLength) {
  // The long address pushes the session's JSON beyond 127 bytes, so that its length needs two
  // varint bytes, as the helper below assumes.
  const Session session{.Id = Guid::New(), .User = VelboUser{.Email = std::string(200, 'x')}};
  Router router({session});
  router.Post("Echo", [](const Request& request) {
    ::SessionJson message;
    message.set_json(request.RawBody());
    return message;
  });
  const HttpAnswer answer =
      router.Answer({"POST", "/QuandrelInternalApi/Echo", {{"sessionId", session.Id.ToString()}}, "payload"});

  // Seven bits a byte, the low ones first, with the high bit set on all but the last: 300 gives
  // 300 % 128 + 128 = 172 and 300 / 128 = 2. It holds for 128 to 16,383.
  const auto two_byte_varint = [](size_t n) { return std::string{char(n % 128 + 128), char(n / 128)}; };
  const std::string text = ToJsonText(session);
  // 0x0A is the protobuf tag of field 1 with a length-delimited value: 1 * 8 + 2.
  const std::string header = "\x0A" + two_byte_varint(text.size()) + text;
  // The header has its length in front, and the message simply runs to the end of the body. Its
  // own bytes are the tag, the length 7 and "payload".
  EXPECT_EQ(answer.Body, two_byte_varint(header.size()) + header + "\x0A\x07payload");
}

}  // namespace
}  // namespace quandrel
