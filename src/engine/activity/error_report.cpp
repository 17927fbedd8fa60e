/*
 * Turns a caught exception into the report kept with an activity's state, searching its causes for
 * a ready-made one.
 */
#include "engine/activity/error_report.h"

#include "domain/errors/http_response_exception.h"
#include "domain/settings/settings.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

// Each Failure passes the search on to its inner exception. A null cause or another exception type
// ends it with no report.
std::optional<ErrorReportDto> FindReport(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(Unwrap(failure));
  } catch (const HttpResponseException& response) {
    return response.Content;
  } catch (const Failure& other) {
    return FindReport(other.Inner());
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

ErrorReport ErrorReport::Create(const std::exception_ptr& failure, const QuandrelSettings& settings) {
  // The setting withholds the exception alone; a report that was found is kept either way.
  return {FindReport(failure), settings.AllowExceptionsReporting ? failure : nullptr};
}

std::string ErrorReport::ToString() const {
  return RecordText("ErrorReport")
      .Add("ErrorReportDto", ErrorReportDto)
      .Add("Exception", ToStringWithData(Exception))
      .ToString();
}

}  // namespace quandrel
