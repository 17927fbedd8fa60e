#pragma once

#include <exception>
#include <optional>
#include <string>

#include "domain/errors/error_report.h"
#include "domain/errors/http_status.h"
#include "utilities/failure.h"

namespace quandrel {

/// A failure that is answered with its own status and report: `throw HttpResponseException(errors::kNoAccess)`.
struct HttpResponseException : ApplicationException {
  /// The message is the report's description.
  explicit HttpResponseException(ErrorReportDto report);
  HttpResponseException(ErrorReportDto report, const std::string& message, std::exception_ptr inner = nullptr);

  HttpResponseException WithStatus(int status_code) &&;

  /// The report of a failure of this kind, also as the only one of an aggregate; none for any other, or for none.
  static std::optional<ErrorReportDto> FindContent(const std::exception_ptr& failure);

  int StatusCode = http_status::kBadRequest;
  ErrorReportDto Content;
};

/// Raises the catalogue's refusal of a request that cannot be done, with the reason of `refusal` as its message. To be
/// called where `refusal` is handled, which becomes the inner failure.
[[noreturn]] void RefuseAsInvalidRequest(const PreconditionException& refusal);

}  // namespace quandrel
