#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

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

/// Serves GET and POST on the loopback address from its construction on. Destruction waits for the calls under way.
class HttpServer {
 public:
  /// Runs on many threads at once, and must not throw.
  using Handler = std::function<HttpAnswer(const HttpCall&)>;

  /// Sees a call before its body is read, with an empty `Body`, and gives the answer to a call that it refuses. Runs
  /// on many threads at once, and must not throw.
  using Screen = std::function<std::optional<HttpAnswer>(const HttpCall&)>;

  /// A larger body gets status 413.
  static constexpr size_t kMaxBodyBytes = size_t{256} << 20;

  /// Port 0 picks a free one. Raises `std::system_error` when the port cannot be had. The body of a call that
  /// `screen` refuses is not read.
  HttpServer(int port, Handler handler, Screen screen = {});
  ~HttpServer();

  /// "http://127.0.0.1:PORT".
  std::string Address() const;

 private:
  class Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace quandrel
