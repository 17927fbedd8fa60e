/*
 * Drives the internal API client through a real CurlTransport against servers that misbehave on
 * cue, to fix which failures are tried again and how the others end. A test usually scripts the
 * server's replies in the order they are to be given, makes a client with ClientOf and compares
 * the one-line text from Outcome. Except in the last test, pauses go to a clock that records them
 * and returns at once, so tries can be counted without waiting. The server's list of requests
 * gives the same count from the other side.
 */
#include <future>

#include <gmock/gmock.h>

#include "domain/errors/http_response_exception.h"
#include "domain/json/dto.h"
#include "domain/user/tournament.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "remote/scripted_server.h"
#include "support/manual_clock.h"

namespace quandrel {
namespace {

using namespace std::literals;
using testing::ElementsAre;
using testing::HasSubstr;
using Server = ScriptedServer;

/// Notes the pauses asked for, and takes none.
struct ImpatientClock : Clock {
  DateTime UtcNow() const override { return {}; }
  Duration Read() const override { return {}; }
  // Returning true lets the client go on to its next try, as if the pause had passed in full.
  bool SleepFor(Duration duration, std::stop_token) const override {
    Pauses.push_back(duration);
    return true;
  }

  mutable std::vector<Duration> Pauses;
};

class BadService : public testing::Test {
 protected:
  // Clients of one test share clock_, so Pauses adds up over all their calls.
  QuandrelInternalApiClient ClientOf(const std::string& address, std::chrono::milliseconds timeout = 60s) const {
    return {address, std::make_shared<CurlTransport>(timeout), clock_};
  }

  /// How a call ends, on one line. No failure may give the session id away.
  std::string Outcome(const QuandrelInternalApiClient& client) const {
    try {
      return client.UpsertTournament(TournamentDto{}, session_).value().Name.value();
    } catch (const HttpResponseException& error) {
      // Status and error code go in front of the text, so that a case can expect all three, as in
      // "403 QD04 HttpResponseException: Invalid session".
      return std::to_string(error.StatusCode) + " " + error.Content.ErrorCode.value_or("") + " " + Describe();
    } catch (const Failure&) {
      return Describe();
    }
  }

  const Guid session_ = Guid::New();
  const Server::Step success_ = Server::Reply(200, R"({"content":{"name":"stored"}})");
  const std::shared_ptr<ImpatientClock> clock_ = std::make_shared<ImpatientClock>();

 private:
  // Reads the exception being handled, so it has to be called from inside a catch block.
  std::string Describe() const {
    const std::string text = ToStringWithData(std::current_exception());
    EXPECT_THAT(text, Not(HasSubstr(session_.ToString())));
    return text;
  }
};

TEST_F(BadService, EveryCallHasThreeTriesOfItsOwn) {
  const Server::Step bad_gateway = Server::Reply(502);
  // The first call uses up 502, cut short and success, the second 502, 502 and success. The third
  // has one step left for its three tries, so the last step must go on answering: 7 steps serve 9
  // requests.
  const Server server({bad_gateway, Server::CutShort(), success_, bad_gateway, bad_gateway, success_, bad_gateway});
  const auto client = ClientOf(server.Address());

  EXPECT_EQ(Outcome(client), "stored");
  EXPECT_EQ(Outcome(client), "stored");
  EXPECT_THAT(Outcome(client), AllOf(HasSubstr("400 QD2005 HttpResponseException: Quandrel internal API unreachable"),
                                     HasSubstr("after 3 tries, retries finished. Details: UpsertTournament")));

  const auto requests = server.Requests();
  EXPECT_EQ(requests.size(), 9);
  EXPECT_THAT(requests, Each(testing::Field(&httplib::Request::body, ToJsonText(TournamentDto{}))));
  // Two pauses for each of the three calls; none follows the last try.
  EXPECT_EQ(clock_->Pauses, std::vector<Duration>(6, 1s));
}

TEST_F(BadService, IsUnreachableWhenDownOrWithoutAnAddress) {
  for (const std::string address : {"http://127.0.0.1:1", ""}) {
    EXPECT_THAT(Outcome(ClientOf(address)), HasSubstr("400 QD2005")) << address;
  }
}

TEST_F(BadService, OtherFailuresEndTheCallAtOnce) {
  const std::string report = R"({"errorCode":"QD04","errorDescription":"Invalid session"})";
  const std::string session = R"("session":{"id":")" + session_.ToString() + R"("})";
  // The error code of the report is kept for 403 and 400, while 404 gets QD2006 although its body
  // is the same. The cases with the session id in the body also put the check in Describe to work.
  const std::vector<std::pair<Server::Step, std::string>> cases = {
      {Server::Reply(403, report), "403 QD04 HttpResponseException: Invalid session"},
      {Server::Reply(400, report), "400 QD04 HttpResponseException: Invalid session"},
      {Server::Reply(404, report), "404 QD2006 HttpResponseException: Quandrel internal API remote error"},
      {Server::Reply(500), "500 QD2006"},
      {Server::Reply(503), "503 QD2006"},
      {Server::Reply(403, "<html>"), "JsonException: Invalid JSON"},
      {Server::Reply(403), "PreconditionException: value is null: error"},
      {Server::Reply(200), "JsonException"},
      {Server::Reply(200, "null"), "root node is null"},
      {Server::Reply(200, "{" + session), "JsonException: Invalid JSON"},
      {Server::Reply(200, R"({"content":[],)" + session + "}"), "InvalidOperationException"},
  };
  for (const auto& [step, expected] : cases) {
    // The second step would turn a repeated first call into "stored", so a wrong retry shows in
    // the first expectation.
    const Server server({step, success_});
    const auto client = ClientOf(server.Address());
    EXPECT_THAT(Outcome(client), HasSubstr(expected));
    EXPECT_EQ(Outcome(client), "stored") << expected;
  }
}

TEST_F(BadService, ATimeOutIsACancellationAndIsNotTriedAgain) {
  const Server server({Server::Hang()});
  EXPECT_THAT(Outcome(ClientOf(server.Address(), 20ms)),
              testing::StartsWith("OperationCanceledException: The request timed out"));
  EXPECT_THAT(clock_->Pauses, ElementsAre());
}

TEST_F(BadService, ACallCanBeStoppedBetweenTwoTries) {
  const Server server({Server::Reply(502)});
  const auto clock = std::make_shared<ManualClock>();
  const QuandrelInternalApiClient client(server.Address(), std::make_shared<CurlTransport>(), clock);
  std::stop_source stop;
  auto call = std::async(std::launch::async, [&] { client.DeleteBlind(1, session_, stop.get_token()); });
  // Waits until the call sleeps after the 502, so that the stop falls between two tries and not
  // into the request.
  clock->WaitForSleepers(1);

  stop.request_stop();

  EXPECT_THROW(call.get(), OperationCanceledException);
  EXPECT_EQ(server.Requests().size(), 1);
}

}  // namespace
}  // namespace quandrel
