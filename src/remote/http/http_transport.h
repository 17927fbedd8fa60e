#pragma once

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

enum class HttpMethod { Get, Post };

struct HttpRequest {
  HttpMethod Method = HttpMethod::Get;
  std::string Url;
  std::optional<HttpContent> Content;
};

struct HttpResponse {
  int StatusCode = 0;
  HttpContent Content;
};

/// The network. Any number of threads may send at once.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  /// Blocks until the whole reply is there, whatever its status. Raises `HttpRequestException` when none comes, and
  /// `OperationCanceledException` on a time-out or as soon as `stop` is requested.
  virtual HttpResponse Send(const HttpRequest& request, std::stop_token stop) = 0;
};

}  // namespace quandrel
