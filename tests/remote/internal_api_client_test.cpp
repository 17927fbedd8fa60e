/*
 * Pins down what the internal API client puts into a request and how it reads JSON and binary
 * replies, with a mock in place of the transport. Answer sets up one reply and stores the request
 * it meets, the test makes the call, and Sent turns the stored request into a line to compare. The
 * fixture also listens for sessions and collects their counters in heard_, which tells the replies
 * that report a session from those that don't. Call Answer before the operation and Sent after it.
 */
#include "remote/internal_api_client.h"

#include <fmt/core.h>

#include "Proto/Domain.pb.h"
#include "domain/api/choose_ranges.h"
#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/solver_tree.h"
#include "domain/errors/http_response_exception.h"
#include "domain/task/compound_task_key_dto.h"
#include "domain/user/histories_with_meta.h"
#include "domain/user/history_item.h"
#include "domain/user/poker_network.h"
#include "domain/user/service_limits.h"
#include "domain/user/session.h"
#include "domain/user/user_content.h"
#include "remote/binary_reply.h"
#include "remote/mock_transport.h"

namespace quandrel {
namespace {

using namespace std::literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Return;

class InternalApiClient : public testing::Test {
 protected:
  InternalApiClient() {
    client_.SetSessionListener([this](const Session& session) { heard_.push_back(session.Counter); });
  }

  // Expects exactly one Send, so a call that tries again fails the test. Each operation needs an
  // Answer of its own.
  void Answer(HttpResponse response) {
    EXPECT_CALL(*transport_, Send).WillOnce(testing::DoAll(testing::SaveArg<0>(&request_), Return(response)));
  }

  /// The last request on one line, with "S" for the session id and without the base address.
  std::string Sent() const {
    std::string url = request_.Url;
    // The text of an id is 36 characters long. Only its first occurrence is replaced.
    if (const size_t at = url.find(session_.ToString()); at != url.npos) url.replace(at, 36, "S");
    if (constexpr auto kBase = "http://host/QuandrelInternalApi"sv; url.starts_with(kBase)) url.erase(0, kBase.size());
    const std::string body = request_.Content ? " " + request_.Content->Type + " " + request_.Content->Bytes : "";
    return (request_.Method == HttpMethod::Get ? "GET " : "POST ") + url + body;
  }

  /// The head of a binary reply, for a text below 126 bytes.
  static std::string Head(const std::string& json) {
    // The first byte is the length of what follows, then come the tag of field 1, the length of
    // the text and the text. For {"counter":5}, with 13 characters, that is 0x0F 0x0A 0x0D. A
    // length of up to 127 fits into one byte, and the two bytes in front of the text leave 125 for
    // it.
    return std::string{static_cast<char>(json.size() + 2), '\x0A', static_cast<char>(json.size())} + json;
  }

  const Guid session_ = Guid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
  const std::shared_ptr<MockTransport> transport_ = std::make_shared<MockTransport>();
  // The blank, the slash and the line end around the address must be gone from the URLs, since
  // Sent cuts off the base without them.
  QuandrelInternalApiClient client_{" http://host/\r\n", transport_, Clock::System()};
  HttpRequest request_;
  std::vector<int> heard_;  ///< The counters of the sessions that the listener got.
};

TEST_F(InternalApiClient, SendsEachOperationInItsAgreedForm) {
  const std::string id_text = "00000000-0000-0000-0000-0000000000ab";
  const Guid id = Guid::Parse(id_text);
  const SolverTaskDto task{.Flop = "AhKd2c"};
  const HistoryItemDto item{.Id = id};
  const TournamentDto tournament{.Name = "Sunday"};
  const BlindStructureTournamentDto blind{.Id = 3};
  AccessorCacheDto cache;
  // In protobuf form this is the tag 0x12, the length 1 and the character itself, which is the
  // body expected below.
  cache.set_runouts("#");
  const auto& c = client_;
  const auto& s = session_;

  // Pairs a call with the line that Sent must give. Query values are encoded with a plus for a
  // blank and lower-case hex digits, so "a b&é=" becomes a+b%26%c3%a9%3d. A missing parameter is
  // left out, while an empty one stays as "contentType=". In the same way a missing body sends no
  // content at all. JSON text escapes quotes, angle brackets and whatever is not ASCII, an emoji
  // as two surrogates.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { c.BuildTree(task, true, s); },
       R"(POST /BuildTree?sessionId=S&flopOnly=True application/json {"flop":"AhKd2c"})"},
      {[&] { c.BuildTree({}, false, s); }, "POST /BuildTree?sessionId=S&flopOnly=False application/json {}"},
      {[&] { c.GetAggregatedNodeInfo(cache, 4, "Kh|2c", s); },
       "POST /GetAggregatedNodeInfo?nodeIndex=4&runouts=Kh%7c2c&sessionId=S&counter=0 application/octet-stream "
       "\x12\x01#"},
      {[&] { c.ParseHistories({.Histories = "x"}, s); },
       R"(POST /ParseHistories?sessionId=S application/json {"histories":"x"})"},
      {[&] { c.ParseTournament("x", s); }, R"(POST /ParseTournament?sessionId=S application/json "x")"},
      {[&] {
         c.ChooseRanges(ChooseRangesApi::Input{.Stacks = {{10, 20}}}, s);
       },
       R"(POST /ChooseRanges?sessionId=S application/json {"stacks":[10,20]})"},
      {[&] { c.DeleteUserContent("a b&é=", "-_.!*()~", s); },
       "POST /DeleteUserContent?name=a+b%26%c3%a9%3d&contentType=-_.!*()%7e&sessionId=S"},
      {[&] { c.UpsertUserContent("n", "", "\"<é\\\n😀", s); },
       "POST /UpsertUserContent?name=n&contentType=&sessionId=S application/json "
       "\"\\u0022\\u003C\\u00E9\\\\\\n\\uD83D\\uDE00\""},
      {[&] { c.UpsertUserContent(std::nullopt, "t", std::nullopt, s); },
       "POST /UpsertUserContent?contentType=t&sessionId=S"},
      {[&] { c.GetAllUserContents(s); }, "GET /GetAllUserContents?sessionId=S"},
      {[&] { c.GetAllHistoryItems(s); }, "GET /GetAllHistoryItems?sessionId=S"},
      {[&] { c.GetHistoryItemsByParent(id, s); }, "GET /GetHistoryItemsByParent?parentId=" + id_text + "&sessionId=S"},
      {[&] { c.UpsertHistoryItem(item, s); },
       "POST /UpsertHistoryItem?sessionId=S application/json " + ToJsonText(item)},
      {[&] { c.GetAllTournaments(s); }, "GET /GetAllTournaments?sessionId=S"},
      {[&] { c.UpsertTournament(tournament, s); },
       "POST /UpsertTournament?sessionId=S application/json " + ToJsonText(tournament)},
      {[&] { c.UpsertTournament(std::nullopt, s); }, "POST /UpsertTournament?sessionId=S"},
      {[&] { c.DeleteTournament(id, s); }, "POST /DeleteTournament?id=" + id_text + "&sessionId=S"},
      {[&] { c.GetBlinds(id, s); }, "GET /GetBlinds?tournamentId=" + id_text + "&sessionId=S"},
      {[&] { c.UpsertBlind(blind, s); }, "POST /UpsertBlind?sessionId=S application/json " + ToJsonText(blind)},
      {[&] { c.DeleteBlind(-1, s); }, "POST /DeleteBlind?id=-1&sessionId=S"},
  };
  for (const auto& [call, expected] : cases) {
    // The reply has a session but no content, which all these operations must accept.
    Answer(Ok(R"({"session":{"counter":5}})"));
    call();
    EXPECT_EQ(Sent(), expected);
    // Emptying heard_ along with the check lets each case start from nothing and shows that the
    // listener was called once.
    EXPECT_THAT(std::exchange(heard_, {}), ElementsAre(5)) << expected;
  }
}

TEST(Query, RepeatsANameForEachValueOfAList) {
  EXPECT_EQ(BuildUrl("base", "Find", {{"tags", std::vector<std::string>{"a b", "c"}}, {"id", 1}}),
            "base/Find?tags=a+b&tags=c&id=1");
}

TEST_F(InternalApiClient, TellsAnEmptyResultFromNoneAndNeedsNoSession) {
  Answer(Ok(R"({"content":[]})"));
  // An empty list is a result with nothing in it; a null content is no result. A null session
  // doesn't reach the listener.
  EXPECT_THAT(client_.GetAllTournaments(session_), testing::Optional(IsEmpty()));
  Answer(Ok(R"({"content":null,"session":null})"));
  EXPECT_EQ(client_.GetAllTournaments(session_), std::nullopt);
  EXPECT_THAT(heard_, IsEmpty());
}

TEST_F(InternalApiClient, ReadsPlainRepliesWithoutTheListener) {
  // Here the session is the whole reply and not an envelope around a content, so it is returned to
  // the caller and the listener hears nothing.
  Answer(Ok(R"({"counter":5})"));
  EXPECT_EQ(client_.GetSession(session_), Session{.Counter = 5});
  EXPECT_EQ(Sent(), "POST /GetSession?sessionId=S");

  // An empty body counts as no result for a plain reply.
  Answer(Ok(""));
  EXPECT_EQ(client_.GetAllNetworks(), std::nullopt);
  // The question mark stays even without parameters.
  EXPECT_EQ(Sent(), "GET /GetAllNetworks?");
  EXPECT_THAT(heard_, IsEmpty());
}

TEST_F(InternalApiClient, HonoursTheCharsetOfAReply) {
  // The first body starts with a UTF-8 byte order mark, which has to be skipped. In the second, é
  // is the single byte 0xE9 and must be converted, though the parameter's name has a capital and
  // its value is quoted.
  for (const HttpContent& content : {HttpContent{"application/json", "\xEF\xBB\xBF[{\"name\":\"é\"}]"},
                                     HttpContent{"text/json; Charset=\"ISO-8859-1\"", "[{\"name\":\"\xE9\"}]"}}) {
    Answer({200, content});
    EXPECT_EQ(client_.GetAllNetworks().value().at(0).Name, "é");
  }
}

TEST_F(InternalApiClient, ReadsBinaryReplies) {
  CfrStaticBuilderDtoArray builders;
  builders.add_cfrstaticbuilder()->set_exploitabilityscale(2.5);
  // A binary reply is the head with the session, followed directly by the message.
  Answer(Ok(Head(R"({"counter":5})") + builders.SerializeAsString()));
  EXPECT_EQ(client_.GetStaticBuilders({{}, {}}, session_).SerializeAsString(), builders.SerializeAsString());
  EXPECT_EQ(Sent(), "POST /GetStaticBuilders?sessionId=S&counter=0 application/json [{},{}]");

  // A head of length 0 brings no session. The two bytes after it are field 1 with an empty
  // message, so the calculator builder is present although it holds nothing.
  Answer(Ok("\x00\x0A\x00"s));
  EXPECT_TRUE(client_.GetStatic({}, session_).has_calculatorbuilder());
  EXPECT_EQ(Sent(), "POST /GetStatic?sessionId=S&counter=0 application/json {}");
  // Just the first of the two replies had a session to report.
  EXPECT_THAT(heard_, ElementsAre(5));
}

TEST_F(InternalApiClient, RefusesBrokenBinaryRepliesSilently) {
  // Consists of the length 4, the tag 0x0A, the length 2 and the two braces; some of the broken
  // bodies are made from it.
  const std::string head = Head("{}");
  testing::internal::CaptureStderr();
  // In order: no length at all, a length that breaks off, a length of 1 with nothing after it, a
  // length of 4,294,967,295, which is -1 as a 32-bit int, a length of 5 with 4 bytes left, a
  // session that is not JSON, and a message whose field claims 5 bytes but has 1.
  for (const std::string& body : {""s, "\x80"s, "\x01"s, "\xFF\xFF\xFF\xFF\x0F"s + head, "\x05" + head.substr(1),
                                  Head("\xFF"), head + "\x0A\x05\x0A"}) {
    Answer(Ok(body));
    EXPECT_THROW(client_.GetStatic({}, session_), InvalidProtocolBufferException) << testing::PrintToString(body);
  }
  // Protobuf can log parse errors by itself; here the exception has to be the only report.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(InternalApiClient, TakesNoLargerReplyThanTheOperationCanMeanAndDoesNotAskAgain) {
  // This is 67,108,864 bytes, the limit for an operation whose reply has no larger size of its
  // own.
  constexpr size_t kData = size_t{64} << 20;
  constexpr size_t kListing = service_limits::kMaxListingBytes + service_limits::kListingReplyRoom;
  // Comes to 1,280,000,000 bytes. One tree stays below the largest int, 2,147,483,647, but two
  // would need 2,560,000,000, so the case with two tasks expects the largest int instead.
  constexpr size_t kTree = size_t{500'000} * 2560;  // The service's most nodes, each at its longest.
  // The limit for ParseHistories grows with its input: 1000 characters add 32 * 1016 = 32,512
  // bytes to kData.
  const std::string histories(1000, 'h');
  const SolverTaskDto task{.Flop = "AhKd2c"};
  const auto& c = client_;
  const auto& s = session_;
  const std::vector<std::tuple<std::string, std::function<void()>, size_t>> cases = {
      {"GetAllHistoryItems", [&] { c.GetAllHistoryItems(s); }, kTree},
      {"GetHistoryItemsByParent", [&] { c.GetHistoryItemsByParent(Guid(), s); }, kTree},
      {"GetAllUserContents", [&] { c.GetAllUserContents(s); }, kListing},
      {"GetAllTournaments", [&] { c.GetAllTournaments(s); }, kListing},
      {"GetBlinds", [&] { c.GetBlinds(Guid(), s); }, kListing},
      {"DeleteBlind", [&] { c.DeleteBlind(1, s); }, kData},
      {"ParseHistories", [&] { c.ParseHistories({.Histories = histories}, s); }, kData + 32 * (histories.size() + 16)},
      {"BuildTree", [&] { c.BuildTree(task, false, s); }, kTree},
      {"GetStatic", [&] { c.GetStatic(task, s); }, kTree},
      {"GetStaticBuilders", [&] { c.GetStaticBuilders({task}, s); }, kTree},
      {"GetStaticBuilders",
       [&] {
         c.GetStaticBuilders({task, task}, s);
       },
       size_t{std::numeric_limits<int>::max()}},
  };
  for (const auto& [operation, call, limit] : cases) {
    // The throw stands for a transport that met the limit. As Send is expected once, a second
    // request would fail the test.
    EXPECT_CALL(*transport_, Send)
        .WillOnce(testing::DoAll(testing::SaveArg<0>(&request_), testing::Throw(ReplyTooLargeException("large"))));
    const std::string message =
        fmt::format("The reply of the Quandrel internal API to {} is larger than {} bytes", operation, limit);
    EXPECT_THAT(call, testing::Throws<HttpResponseException>(testing::Field(
                          &HttpResponseException::Content, ErrorReportDto{"QD2006", "Remote error", message})));
    // The limit named in the message must be the one that the transport was given.
    EXPECT_EQ(request_.MaxReplyBytes, limit) << operation;
    // Checks and removes the expectation now, so that a missing or surplus request is charged to
    // its own case.
    testing::Mock::VerifyAndClearExpectations(transport_.get());
  }
}

}  // namespace
}  // namespace quandrel
