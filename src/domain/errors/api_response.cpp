/*
 * Builds the failure answers of the envelope. A failure that carries a report is answered with its
 * own status and that report as JSON; others become an internal error whose content is plain text,
 * either a fixed word or the failure's description.
 */
#include "domain/errors/api_response.h"

namespace quandrel {

ApiResponse ApiResponse::Forbidden(const ErrorReportDto& report) {
  return {http_status::kForbidden, ToJsonText(report)};
}

ApiResponse ApiResponse::FromHttpException(const HttpResponseException& error) {
  return {error.StatusCode, ToJsonText(error.Content)};
}

ApiResponse ApiResponse::InternalError() { return {http_status::kInternalError, "error"}; }

ApiResponse ApiResponse::InternalErrorWithText(const std::exception_ptr& failure) {
  // A null failure has no text to show, so it gets the fixed answer.
  return failure ? ApiResponse{http_status::kInternalError, ToStringWithData(failure)} : InternalError();
}

ApiResponse ApiResponse::FromFailure(const std::exception_ptr& failure, bool allow_exceptions_reporting) {
  if (!failure) return InternalError();
  try {
    // Rethrowing is the way to learn the type behind an exception_ptr; a null one must have been
    // turned away before, as rethrowing it is undefined.
    std::rethrow_exception(failure);
  } catch (const HttpResponseException& error) {
    // The flag is not consulted here, so the report reaches the caller even when exception texts
    // are withheld.
    return FromHttpException(error);
  } catch (...) {
    return allow_exceptions_reporting ? InternalErrorWithText(failure) : InternalError();
  }
}

}  // namespace quandrel
