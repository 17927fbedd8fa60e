/*
 * Gives the tests two ways to speak HTTP to the service. Fetch goes through libcurl and suits
 * ordinary calls; Connection writes raw bytes to a loopback socket, for heads and bodies that must
 * be malformed, huge or incomplete. Both end in a Reply, which keeps its default status when no
 * complete reply came. Silence beyond the allowed time fails the test, whereas a refused or reset
 * connection does not, so that a test can expect it. ServiceTest's helpers build on Fetch and add
 * the current user's session.
 */
#include "service_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <curl/curl.h>
#include <fmt/core.h>

namespace quandrel {
namespace {

// libcurl's write callback. The unnamed argument is the item size, which libcurl always gives as
// 1, so the next one is the byte count. Returning any other number would make libcurl abort the
// transfer.
size_t Append(char* data, size_t, size_t size, void* text) {
  static_cast<std::string*>(text)->append(data, size);
  return size;
}

/// Sends the request line of `method`, `headers` bytes of headers in lines of 1000, and a body of `head`, `filler`
/// times 'x' and `tail`; then gives the reply.
Reply Stream(const std::string& method, const std::string& url, size_t headers, const std::string& head, size_t filler,
             const std::string& tail) {
  constexpr std::string_view kScheme = "http://";
  const size_t path = url.find('/', kScheme.size());
  const std::string host = url.substr(kScheme.size(), path - kScheme.size());
  Connection connection(PortOf(host));
  connection.Send(fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\n", method, url.substr(path), host));
  const std::string line = "X-Filler: " + std::string(988, 'y') + "\r\n";
  // Whole lines are sent, so the amount is rounded up: 2500 bytes of headers become three lines.
  for (size_t left = headers; left > 0; left -= std::min(left, line.size())) connection.Send(line);
  connection.Send(
      fmt::format("Content-Type: application/json\r\nContent-Length: {}\r\n\r\n", head.size() + filler + tail.size()));
  connection.Send(head);
  const std::string chunk(size_t{1} << 20, 'x');
  // One chunk is reused, so a large filler takes 1 MiB here. For 2.5 MiB the pieces are 1, 1 and
  // 0.5, as substr stops at the end of the chunk.
  for (size_t left = filler; left > 0; left -= std::min(left, chunk.size())) {
    connection.Send(std::string_view(chunk).substr(0, left));
  }
  connection.Send(tail);
  // If the service refuses early and closes, the sends above stop quietly, and what it had
  // answered is still read here.
  return connection.ReceiveReply();
}

}  // namespace

Connection::Connection(int port, int receive_buffer) : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
  // Set before connecting, because TCP settles its window scaling in the handshake. 0 keeps the
  // system's default.
  if (receive_buffer != 0) setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  // Bounds each single recv, not the reply as a whole.
  const timeval patience{.tv_sec = kPatience.count()};
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(port))};
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ok_ = connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

Connection::~Connection() { close(socket_); }

void Connection::Send(std::string_view bytes) {
  // The first line sent is kept to name the request in a failure message.
  if (request_.empty()) request_ = bytes.substr(0, bytes.find("\r\n"));
  while (ok_ && !bytes.empty()) {
    // send may take just a part, so the loop goes on with the rest. Without MSG_NOSIGNAL, writing
    // to a connection the service has closed would raise SIGPIPE and end the test process. After
    // one failure ok_ stays false and later sends do nothing.
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ok_ = sent > 0;
    if (ok_) bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

ssize_t Connection::ReceiveSome(char* bytes, size_t size, size_t received_before) const {
  ssize_t count = 0;
  do {
    count = recv(socket_, bytes, size, 0);
  } while (count < 0 && errno == EINTR);
  // On this blocking socket these errors mean that the receive timeout ran out. Other errors, such
  // as a reset, go back to the caller as a negative count without failing the test.
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    ADD_FAILURE() << "Nothing more came within " << kPatience.count() << " s of the reply to \"" << request_
                  << "\", after " << received_before << " bytes of it";
  }
  return count;
}

// Reads until the service closes the connection; one that is kept open ends in the timeout
// failure.
std::string Connection::ReceiveAll() const {
  std::string received;
  std::array<char, 1 << 16> buffer;
  for (ssize_t size = 0; (size = ReceiveSome(buffer.data(), buffer.size(), received.size())) > 0;) {
    received.append(buffer.data(), size);
  }
  return received;
}

std::string Connection::Receive(size_t bytes) const {
  std::string received(bytes, '\0');
  size_t got = 0;
  // Asks for no more than is still lacking, so what follows stays in the socket for the next read.
  // If the stream ends early, the result is shorter than requested.
  for (ssize_t size = 0; got < bytes && (size = ReceiveSome(received.data() + got, bytes - got, got)) > 0;) {
    got += size;
  }
  received.resize(got);
  return received;
}

Reply Connection::ReceiveReply() const {
  const std::string answer = ReceiveAll();
  const size_t body = answer.find("\r\n\r\n");
  if (!answer.starts_with("HTTP/1.1 ") || body == std::string::npos) return {};
  // In "HTTP/1.1 403 Forbidden" the status is the three characters from 9 on. The first head
  // counts as the reply, so an interim 100 Continue must be taken off with Receive beforehand.
  return {std::stol(answer.substr(9, 3)), answer.substr(body + 4)};
}

// The wait covers the first sign of life; whatever has arrived by then is drained and dropped
// without blocking. An orderly end gives 0 and a reset gives an error, and both count as closed.
// Running dry with EAGAIN means the connection is still open.
bool Connection::ClosedWithin(std::chrono::milliseconds wait) const {
  if (!HeardWithin(wait)) return false;
  std::array<char, 4096> buffer;
  ssize_t size = 0;
  while ((size = recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0) {
  }
  return size == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

bool Connection::HeardWithin(std::chrono::milliseconds wait) const {
  pollfd watched{.fd = socket_, .events = POLLIN};
  // poll reports a hang-up or an error even when not asked to, so a close counts as being heard.
  return poll(&watched, 1, static_cast<int>(wait.count())) > 0;
}

int PortOf(const std::string& address) { return std::stoi(address.substr(address.rfind(':') + 1)); }

Reply StreamUpload(const std::string& url, const std::string& head, size_t filler, const std::string& tail,
                   const std::string& method) {
  return Stream(method, url, 0, head, filler, tail);
}

Reply StreamHeaders(const std::string& url, size_t bytes) { return Stream("POST", url, bytes, "", 0, ""); }

Reply Fetch(const std::string& method, const std::string& url, const std::string& body, std::chrono::seconds timeout) {
  // A function's static is initialised once even when threads arrive together, which matters
  // because tests call Fetch from many threads at once.
  [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  Reply reply;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Replaces just the method's name, so that a GET or DELETE can carry a body too.
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  // Keeps libcurl from using signals for its timeouts, which would not go with several threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // A large reply on a loaded machine may take long to come whole, so `timeout` bounds silence: the connection, and any
  // stretch without a byte either way. The whole request is bounded below the test's own limit.
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(kWholeRequest.count()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.Body);
  // libcurl does not copy these bytes, so body must outlive the transfer. It measures them with
  // strlen, so a body must not contain a zero byte.
  if (!body.empty()) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  const CURLcode outcome = curl_easy_perform(curl.get());
  if (outcome == CURLE_OK) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.Status);
  if (outcome == CURLE_OPERATION_TIMEDOUT) {
    ADD_FAILURE() << "Nothing came for " << timeout.count() << " s, or no whole reply within " << kWholeRequest.count()
                  << " s, to " << method << " " << url;
  }
  return reply;
}

Reply ServiceTest::Send(const std::string& method, const std::string& call, const std::string& body) const {
  // "GetSession" gets "?sessionId=", while "DeleteBlind?id=1.5" gets "&sessionId=".
  const char* separator = call.find('?') == std::string::npos ? "?" : "&";
  return Fetch(method, UrlOf(call) + separator + "sessionId=" + service_.SessionOf(user_).Id.ToString(), body);
}

ErrorReportDto ServiceTest::RefusalOf(const std::string& call, const std::string& body) const {
  const Reply reply = Send("POST", call, body);
  EXPECT_EQ(reply.Status, 400) << reply.Body;
  return FromJsonText<ErrorReportDto>(reply.Body).value();
}

}  // namespace quandrel
