#pragma once

#include <string>

#include "domain/errors/http_response_exception.h"
#include "domain/json/dto.h"
#include "service/http_server.h"

namespace quandrel {

/// To be thrown: status 400 and the report of `error`, with `reason` as its message.
inline HttpResponseException Refusal(const errors::Entry& error, const std::string& reason) {
  ErrorReportDto report = error;
  report.Message = reason;
  return {std::move(report), reason};
}

/// The reply that gives `error` to the caller.
inline HttpAnswer Report(const HttpResponseException& error) { return {error.StatusCode, ToJsonText(error.Content)}; }

}  // namespace quandrel
