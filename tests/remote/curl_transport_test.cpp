/*
 * Exercises CurlTransport over real connections to local scripted servers: what goes over the
 * wire, redirects, compressed replies, allowed schemes, proxies and cancellation. Most requests go
 * through Get, while the server's record shows what arrived. The cancellation tests first wait
 * until the server has the request, so that the transfer is surely under way when it is stopped.
 */
#include "remote/http/curl_transport.h"

#include <cstdlib>
#include <future>

#include "remote/scripted_server.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using namespace std::literals;
using Server = ScriptedServer;

// Makes a new transport for each request, so no transport object is carried from one call to the
// next.
HttpResponse Get(const std::string& url, std::stop_token stop = {}) {
  return CurlTransport().Send({HttpMethod::Get, url}, stop);
}

TEST(CurlTransport, SendsTheRequestAsGiven) {
  const Server server({Server::Reply(201, "a\0b"s, "application/octet-stream")});
  // The zero byte and 0xFF at the front show that the body is sent by its length and not as text;
  // the size comes to 3,000,002 bytes.
  const std::string large = "\0\xFF"s + std::string(3'000'000, 'x');

  const HttpResponse response = Get(server.Address() + "/A?");
  CurlTransport().Send({HttpMethod::Post, server.Address() + "/B?name=a+b%c3%a9"}, {});
  CurlTransport().Send({HttpMethod::Post, server.Address() + "/C?", BinaryContent(large)}, {});

  EXPECT_EQ(response.StatusCode, 201);
  EXPECT_EQ(response.Content, BinaryContent("a\0b"s));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0].method + requests[0].target, "GET/A?");
  EXPECT_EQ(requests[1].method + requests[1].target, "POST/B?name=a+b%c3%a9");
  // A POST without content still states a length of zero, but names no type.
  EXPECT_EQ(requests[1].get_header_value("Content-Length"), "0");
  EXPECT_FALSE(requests[1].has_header("Content-Type"));
  EXPECT_EQ(requests[2].get_header_value("Content-Type"), "application/octet-stream");
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes.
  EXPECT_TRUE(requests[2].body == large);
}

TEST(CurlTransport, FollowsRedirectsAndUnpacksReplies) {
  const std::string hello_gzip = "\x1F\x8B\x08\0\0\0\0\0\0\x03\xCB\x48\xCD\xC9\xC9\x07\0\x86\xA6\x10\x36\x05\0\0\0"s;
  const Server server({[](httplib::Response& response) { response.set_redirect("/there"); },
                       [&](httplib::Response& response) {
                         response.set_header("Content-Encoding", "gzip");
                         response.set_content(hello_gzip, "application/octet-stream");
                       }});

  EXPECT_EQ(Get(server.Address() + "/here").Content.Bytes, "hello");
  EXPECT_EQ(server.Requests().at(1).target, "/there");
  EXPECT_EQ(server.Requests().at(1).get_header_value("Accept-Encoding"), "gzip, deflate");
}

TEST(CurlTransport, SpeaksOnlyHttpAndNeverGuessesTheScheme) {
  const Server server({[](httplib::Response& response) { response.set_redirect("file:///proc/version"); }});
  const std::string without_scheme = server.Address().substr("http://"sv.size());

  for (const std::string& url : {"/Route/A?"s, without_scheme, "file:///proc/version"s, "ftp://" + without_scheme}) {
    EXPECT_THROW(Get(url), HttpRequestException) << url;
  }
  EXPECT_TRUE(server.Requests().empty());
  // Now the server is reached, and it is the redirect to a file that must be refused.
  EXPECT_THROW(Get(server.Address()), HttpRequestException);
}

TEST(CurlTransport, UsesAProxyForAllButLoopback) {
  const Server proxy({Server::Reply(200, "proxy")});
  const Server server({Server::Reply(200, "direct")});
  // Either variable could exempt a host from the proxy and change the outcome.
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  setenv("http_proxy", proxy.Address().c_str(), 1);

  EXPECT_EQ(Get(server.Address()).Content.Bytes, "direct");
  // Names under .invalid never resolve, so an answer can only have come through the proxy. The
  // leading "127." must not pass for a loopback address.
  EXPECT_EQ(Get("http://127.service.invalid/").Content.Bytes, "proxy");
  // The environment belongs to the whole process, and later tests would otherwise be sent to a
  // proxy that is gone.
  unsetenv("http_proxy");
}

TEST(CurlTransport, GivesUpAtOnceWhenAskedToStop) {
  const Server server({Server::Hang()});
  std::stop_source stop;
  auto call = std::async(std::launch::async, [&] { Get(server.Address(), stop.get_token()); });
  server.WaitForRequest();

  stop.request_stop();

  // A quarter of the default timeout is too short for the timeout itself to have ended the call.
  EXPECT_EQ(call.wait_for(CurlTransport::kDefaultTimeout / 4), std::future_status::ready);
  EXPECT_THAT([&] { call.get(); }, FailsWith<OperationCanceledException>("canceled"));
}

TEST(CurlTransportDeathTest, CancelsTransfersBeforeTheProcessIsTornDown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto exit_in_mid_request = [] {
    // Static, because the exit handler can't capture anything and runs after this lambda's frame
    // is abandoned.
    static std::future<void> call;
    // Runs after the transport's handler, where the TLS library's would.
    std::atexit([] {
      EXPECT_THAT([] { call.get(); }, FailsWith<OperationCanceledException>("canceled"));
      EXPECT_THROW(Get("http://127.0.0.1/"), OperationCanceledException);
      // Expectations that fail in the child show only in its exit code. The 7 proves that the
      // handler got to its end, since std::exit alone would give 0.
      std::_Exit(testing::Test::HasFailure() ? 1 : 7);
    });
    // std::exit doesn't destroy local objects, so the server keeps the request hanging while the
    // handlers run.
    const Server server({Server::Hang()});
    call = std::async(std::launch::async, [&] { Get(server.Address()); });
    server.WaitForRequest();
    std::exit(0);
  };
  EXPECT_EXIT(exit_in_mid_request(), testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace quandrel
