/*
 * Carries an error report through the exception mechanism and gets it back out: constructors store
 * the report beside the message, and the lookup unwraps a failure and rethrows it to test its
 * type.
 */
#include "domain/errors/http_response_exception.h"

#include <utility>

namespace quandrel {

// The base is initialised before the member, so the description is read while the report is still
// intact; only then is it moved. A missing description gives an empty message.
HttpResponseException::HttpResponseException(ErrorReportDto report)
    : ApplicationException(report.ErrorDescription.value_or("")), Content(std::move(report)) {}

HttpResponseException::HttpResponseException(ErrorReportDto report, const std::string& message,
                                             std::exception_ptr inner)
    : ApplicationException(message, std::move(inner)), Content(std::move(report)) {}

// Callable only on a temporary or a moved object, so it chains onto construction inside a throw
// expression; without it the status stays 400.
HttpResponseException HttpResponseException::WithStatus(int status_code) && {
  StatusCode = status_code;
  return std::move(*this);
}

std::optional<ErrorReportDto> HttpResponseException::FindContent(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(Unwrap(failure));
  } catch (const HttpResponseException& error) {
    return error.Content;
  } catch (...) {
    return std::nullopt;
  }
}

void RefuseAsInvalidRequest(const PreconditionException& refusal) {
  ErrorReportDto report = errors::kInvalidRequest;
  report.Message = refusal.what();
  // The report is copied, not moved, because the second argument still reads its message. Outside
  // a handler current_exception() is null, and the inner failure would be lost.
  throw HttpResponseException(report, *report.Message, std::current_exception());
}

}  // namespace quandrel
