#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>

#include "remote/http/http_content.h"
#include "utilities/failure.h"

namespace quandrel {

/// A request got no complete reply, or one whose status means failure. The message never holds the address, because
/// that holds the session id.
struct HttpRequestException : Failure {
  using Failure::Failure;
};

/// The reply, unpacked, holds more than its request allowed. Nothing past the limit was read.
struct ReplyTooLargeException : HttpRequestException {
  using HttpRequestException::HttpRequestException;
};

enum class HttpMethod { Get, Post };

struct HttpRequest {
  HttpMethod Method = HttpMethod::Get;
  std::string Url;
  std::optional<HttpContent> Content;
  size_t MaxReplyBytes = kMaxReplyBytes;  ///< Of the body as given, after any unpacking.

  /// What protobuf can parse.
  static constexpr size_t kMaxReplyBytes = std::numeric_limits<int>::max();
};

struct HttpResponse {
  int StatusCode = 0;
  HttpContent Content;
};

/// The network. Any number of threads may send at once.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  /// Blocks until the whole reply is there, whatever its status. Raises `HttpRequestException` when none comes,
  /// `ReplyTooLargeException` as soon as the reply is known to pass its limit, and `OperationCanceledException` on a
  /// time-out or as soon as `stop` is requested.
  virtual HttpResponse Send(const HttpRequest& request, std::stop_token stop) = 0;
};

}  // namespace quandrel
