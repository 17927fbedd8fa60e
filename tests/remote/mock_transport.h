#pragma once

#include <gmock/gmock.h>

#include "remote/http/http_transport.h"

namespace quandrel {

struct MockTransport : HttpTransport {
  MOCK_METHOD(HttpResponse, Send, (const HttpRequest&, std::stop_token), (override));
};

/// A successful reply with this body.
inline HttpResponse Ok(std::string body) { return {200, JsonContent(std::move(body))}; }

}  // namespace quandrel
