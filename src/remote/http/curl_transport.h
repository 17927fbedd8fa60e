#pragma once

#include <chrono>

#include "remote/http/http_transport.h"

namespace quandrel {

/// HTTP and HTTPS through libcurl, on the caller's thread and with a connection per request. Follows redirects and
/// unpacks gzip and deflate. When the process exits, requests under way are cancelled.
class CurlTransport final : public HttpTransport {
 public:
  static constexpr std::chrono::seconds kDefaultTimeout{60};

  /// `timeout` covers a whole request, from the name lookup to the reply's last byte.
  explicit CurlTransport(std::chrono::milliseconds timeout = kDefaultTimeout) : timeout_(timeout) {}

  HttpResponse Send(const HttpRequest& request, std::stop_token stop) override;

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace quandrel
