#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "domain/user/service_limits.h"

namespace quandrel {

struct HttpCall {
  std::string Method;
  std::string Path;
  std::multimap<std::string, std::string> Query;  ///< Decoded.
  std::string Body;
};

struct HttpAnswer {
  int Status = 200;
  std::string Body;
  bool IsBinary = false;  ///< JSON otherwise.
};

struct HttpServerLimits {
  /// For a call's request line, headers and body together, from its connection on. The call is then dropped.
  std::chrono::milliseconds RequestTime = std::chrono::seconds(30);
  /// For a call that is not yet read whole, or a reply not yet written whole, from the last bytes that came of the one
  /// or went of the other on. The connection is then dropped.
  std::chrono::milliseconds IdleTime = std::chrono::seconds(10);
  /// For a body or a reply to move by another MiB or to its end. One that has not has stalled: a body that finds no
  /// room in `BodyBytes` or `CallerBodyBytes` takes that of the stalled bodies, which are refused with status 400 and
  /// QD11, so that a caller that has stopped sending holds the room of no other; a reply that finds no room in
  /// `ReplyBytes` takes that of the stalled replies, which are dropped.
  std::chrono::milliseconds StallTime = std::chrono::seconds(2);
  /// For all bodies held at once, each with what has come of it until its answer is given. A body that does not fit
  /// is refused with status 400 and QD11.
  size_t BodyBytes = 2 * service_limits::kMaxBodyBytes;
  /// For the bodies of one caller held at once, with what has come of each, so that one caller holds back no other's
  /// bodies. A body that does not fit is refused as one that does not fit into `BodyBytes`.
  size_t CallerBodyBytes = service_limits::kMaxBodyBytes;
  /// For the replies larger than 64 KiB that are being written at once: four of the largest listings. A reply larger
  /// than it all, such as a large tree, takes it all. A reply that does not fit, even once the stalled ones are
  /// dropped, is replaced by a refusal with status 400 and QD11.
  size_t ReplyBytes = 4 * (service_limits::kMaxListingBytes + service_limits::kListingReplyRoom);
  /// For the connections held at once, being read, served, written or closed. Beyond it the one not being served that
  /// was heard from least recently is closed. 0: what the limit on open files leaves beside the service's own, and
  /// `kMaxConnections` at most.
  size_t Connections = 0;

  static constexpr size_t kMaxConnections = 1024;
};

/// Serves GET and POST on the loopback address from its construction on. Destruction waits for the calls under way.
///
/// Calls are read, and their replies written, on a thread of their own, and only a call that is read whole takes one
/// of the workers, so callers that send or read slowly do not keep the others waiting.
class HttpServer {
 public:
  /// Runs on many threads at once, and must not throw.
  using Handler = std::function<HttpAnswer(const HttpCall&)>;

  /// Sees a call before its body is read, with an empty `Body`, and gives the answer to a call that it refuses. Runs
  /// on one thread, and must neither throw nor wait.
  using Screen = std::function<std::optional<HttpAnswer>(const HttpCall&)>;

  /// Names, from a call's head as the screen sees it, the caller whose bodies share its `CallerBodyBytes`; calls of
  /// no known caller are given the empty name, and share it too. The names must be few: each keeps its own budget
  /// for as long as the server lives. Runs on one thread, and must neither throw nor wait.
  using Caller = std::function<std::string(const HttpCall&)>;

  /// A larger body is refused with status 400 and a report.
  static constexpr size_t kMaxBodyBytes = service_limits::kMaxBodyBytes;

  /// Port 0 picks a free one. Raises `std::system_error` when the port cannot be had. The body of a call that
  /// `screen` refuses is not read. Without `caller`, all calls are of one caller.
  HttpServer(int port, Handler handler, Screen screen = {}, HttpServerLimits limits = {}, Caller caller = {});
  ~HttpServer();

  /// "http://127.0.0.1:PORT".
  std::string Address() const;

 private:
  class Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace quandrel
