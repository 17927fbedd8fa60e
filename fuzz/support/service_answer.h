#pragma once

#include <cstdio>
#include <cstdlib>

#include "service/http_server.h"

namespace quandrel {

/// Aborts for an answer that tells of the service's own failure rather than of a bad request.
inline void RequireNoInternalError(const HttpAnswer& answer) {
  if (answer.Status < 500) return;
  std::fprintf(stderr, "The service failed with %d: %s\n", answer.Status, answer.Body.c_str());
  std::abort();
}

}  // namespace quandrel
