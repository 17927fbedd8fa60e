/*
 * Runs the API client and the proxy over real HTTP, through curl, against a service started on the
 * local machine. The fixture starts the service, takes a session from it and builds the proxy.
 * Tests look sessions up through the proxy and send the other calls through the client that the
 * proxy holds. They check what comes back after a full round trip: sessions, solver trees, user
 * contents, history and tournaments. What a test stores stays in the service between its calls, so
 * each delete is followed by a listing.
 */
#include <utility>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "Proto/Domain.pb.h"
#include "domain/api/solver_tree.h"
#include "domain/errors/http_response_exception.h"
#include "domain/settings/settings.h"
#include "domain/task/solver_task_dto.h"
#include "domain/user/history_item.h"
#include "domain/user/poker_network.h"
#include "domain/user/service_limits.h"
#include "domain/user/tournament.h"
#include "domain/user/user_content.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "remote/user_data_store_proxy.h"
#include "support/local_service.h"

namespace quandrel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Optional;

// The order of the members matters. The service has to run before its session and address are
// read, and client_ refers into proxy_. Destruction goes the other way, so the proxy is gone
// before the service stops. GoogleTest makes a new fixture, and with it a new LocalService, for
// each test.
class RealService : public testing::Test {
 protected:
  LocalService service_;
  const Guid session_ = service_.SessionOf().Id;
  const UserDataStoreProxy proxy_{std::make_shared<QuandrelInternalApiClient>(
                                      service_.Address(), std::make_shared<CurlTransport>(), Clock::System()),
                                  Clock::System(), QuandrelSettings{}};
  const QuandrelInternalApiClient& client_ = proxy_.Client();
};

// An unknown session is no error for FindSession, which gives nullopt, but a call that needs a
// session throws a 403 with the kInvalidSession report.
TEST_F(RealService, KnowsOnlyItsOwnSessions) {
  EXPECT_EQ(proxy_.FindSession(session_), service_.SessionOf());
  EXPECT_EQ(proxy_.FindSession(Guid::New()), std::nullopt);
  const auto invalid_session = testing::Throws<HttpResponseException>(
      AllOf(testing::Field(&HttpResponseException::StatusCode, 403),
            testing::Field(&HttpResponseException::Content, ErrorReportDto(errors::kInvalidSession))));
  EXPECT_THAT([&] { client_.GetAllTournaments(Guid::New()); }, invalid_session);
  // The service answers before it reads the body, which the client may still be sending.
  for (const size_t size : {size_t{10'000}, size_t{1} << 20, size_t{16} << 20}) {
    // The client has to read the early 403 even while up to 16 MiB are still on their way.
    // Reporting a broken connection instead would fail the matcher.
    EXPECT_THAT([&] { client_.UpsertUserContent("n", "t", std::string(size, 'x'), Guid::New()); }, invalid_session)
        << size;
  }
}

TEST_F(RealService, BuildsATreeAndItsPrograms) {
  const SolverTaskDto task = *FromJsonText<SolverTaskDto>(R"({"flop": "Kd8s3c", "stacks": 1000, "preflopBet": 100,
      "ipRange": "AA", "oopRange": "KK", "rules": [{"state": "Bet", "actions": ["50%"]}], "betsRounding": false})");
  // The two tasks differ only in the IP range, so the counts below tell which of them a builder
  // belongs to.
  SolverTaskDto wider = task;
  wider.IPRange = "AA,QQ";

  const CfrStaticBuilderDtoArray builders = client_.GetStaticBuilders({wider, task}, session_);
  ASSERT_EQ(builders.cfrstaticbuilder_size(), 2);
  // AA and QQ have six combinations each, and none is blocked by Kd8s3c, so the wider task gives
  // 12. The narrower one would give 6, so this also proves that builders come back in the order of
  // the tasks. KK loses the king on the board and keeps 3.
  EXPECT_EQ(builders.cfrstaticbuilder(0).pocketsdecoder().pockets().ip_size(), 12);
  EXPECT_EQ(builders.cfrstaticbuilder(0).pocketsdecoder().pockets().oop_size(), 3);
  EXPECT_EQ(client_.GetStatic(task, session_).calculatorbuilder().builders_size(), 3);

  // Each player has put in 100, so the pot is 200 and a 50% bet is 100b. After two checks the turn
  // pot is still 200, hence the same bet in F:c:c:T:100b. The flag cuts the tree after the flop,
  // so only the first text may hold the turn bet.
  const std::string whole_tree = ToJsonText(client_.BuildTree(task, false, session_));
  const std::string flop_tree = ToJsonText(client_.BuildTree(task, true, session_));
  EXPECT_THAT(whole_tree, AllOf(HasSubstr("F:100b"), HasSubstr("F:c:c:T:100b")));
  EXPECT_THAT(flop_tree, AllOf(HasSubstr("F:100b"), Not(HasSubstr("F:c:c:T:100b"))));
}

TEST_F(RealService, KeepsAwkwardTextsIntact) {
  // The name travels in the address, where + & = % / ? and # have meanings of their own. The %20
  // has to come back as three characters, which a second decoding would turn into a space.
  const std::string name = "a b+c&d=e%20/?#é";
  // Quotes, backslashes and control characters need escapes in JSON, and the last character takes
  // four bytes in UTF-8.
  const std::string text = "\"<q>\" \\ \t\r\n\x01 é 😀";
  client_.UpsertUserContent(name, "range", text, session_);

  const auto contents = client_.GetAllUserContents(session_).value();
  ASSERT_EQ(contents.size(), 1);
  EXPECT_EQ(contents[0].Name, name);
  EXPECT_EQ(contents[0].Content, text);

  client_.DeleteUserContent(name, "range", session_);
  EXPECT_THAT(client_.GetAllUserContents(session_), Optional(IsEmpty()));
}

TEST_F(RealService, StoresListsAndDeletesTheLongestNameThatTheServiceReadsAndRefusesLongerOnesUnsent) {
  const std::string line =
      "POST /QuandrelInternalApi/UpsertUserContent?name=&contentType=t&sessionId=" + session_.ToString() +
      " HTTP/1.1\r\n";
  // The line above has an empty name, so this many letters, one byte each, fill the request line
  // to exactly the limit.
  const std::string longest(service_limits::kMaxRequestLineBytes - line.size(), 'n');
  std::string wide;  // Four bytes, and twelve in the address.
  for (int i = 0; i < 300; ++i) wide += "\U0001F600";
  for (const auto& [name, type] : {std::pair{longest, std::string("t")}, std::pair{wide, wide}}) {
    client_.UpsertUserContent(name, type, "text", session_);
    EXPECT_THAT(client_.GetAllUserContents(session_).value(),
                ElementsAre(AllOf(testing::Field(&QuandrelUserContentDto::Name, name),
                                  testing::Field(&QuandrelUserContentDto::ContentType, type))));
    client_.DeleteUserContent(name, type, session_);
    EXPECT_THAT(client_.GetAllUserContents(session_), Optional(IsEmpty()));
  }

  // The expected message names a line one byte over the limit, so both calls below have to exceed
  // it by exactly one.
  const auto refused = [](const std::string& operation) {
    const std::string message = fmt::format(
        "The request line of {} would take {} bytes, of at most {}: its texts are "
        "too long",
        operation, service_limits::kMaxRequestLineBytes + 1, service_limits::kMaxRequestLineBytes);
    return testing::Throws<HttpResponseException>(
        AllOf(testing::Field(&HttpResponseException::StatusCode, 400),
              testing::Field(&HttpResponseException::Content, ErrorReportDto{"QD3000", "Invalid request", message})));
  };
  EXPECT_THAT([&] { client_.UpsertUserContent(longest + "n", "t", "text", session_); }, refused("UpsertUserContent"));
  // Both operation names have 17 letters, so the second t of the type is the one byte too many
  // here.
  EXPECT_THAT([&] { client_.DeleteUserContent(longest, "tt", session_); }, refused("DeleteUserContent"));
  EXPECT_THAT(client_.GetAllUserContents(session_), Optional(IsEmpty()));
}

TEST_F(RealService, StoresHistoryTournamentsAndBlinds) {
  // The item names the folder as its parent, so the second listing below finds it alone. Its 0.1
  // has no exact binary form and still has to compare equal after being written and read again.
  const HistoryItemDto folder{.Id = Guid::New(), .Name = "folder"};
  const HistoryItemDto item{.Id = Guid::New(), .ParentId = folder.Id, .IpEv = 0.1};
  client_.UpsertHistoryItem(folder, session_);
  client_.UpsertHistoryItem(item, session_);
  const TournamentDto tournament = client_.UpsertTournament(TournamentDto{.Name = "Sunday"}, session_).value();
  const auto blind =
      client_.UpsertBlind(BlindStructureTournamentDto{.TsTournamentId = tournament.Id, .BigBlind = 200}, session_)
          .value();

  // After the restart the listings can only come from what the service has kept. The client, its
  // address and the session are used on unchanged.
  service_.Restart();

  // The service adds when it first stored each.
  const auto as_sent = [](auto items) {
    for (HistoryItemDto& listed : items.value()) EXPECT_TRUE(std::exchange(listed.Stored, std::nullopt));
    return items;
  };
  EXPECT_THAT(as_sent(client_.GetAllHistoryItems(session_)), Optional(testing::Contains(folder)));
  EXPECT_THAT(as_sent(client_.GetHistoryItemsByParent(folder.Id, session_)), Optional(ElementsAre(item)));
  EXPECT_THAT(client_.GetBlinds(tournament.Id, session_), Optional(ElementsAre(blind)));
  client_.DeleteBlind(blind.Id, session_);
  EXPECT_THAT(client_.GetAllTournaments(session_), Optional(ElementsAre(tournament)));
  client_.DeleteTournament(tournament.Id, session_);
  EXPECT_THAT(client_.GetAllTournaments(session_), Optional(IsEmpty()));
  EXPECT_TRUE(client_.GetAllNetworks());
}

}  // namespace
}  // namespace quandrel
