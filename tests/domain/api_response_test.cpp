/*
 * Checks how results and failures become an ApiResponse, a status code with an optional content
 * string that itself holds JSON. Failures travel as std::exception_ptr, so FromFailure,
 * FindContent, MessageOf and Classify can be asked about the same one.
 */
#include "domain/errors/api_response.h"

#include <gmock/gmock.h>

namespace quandrel {
namespace {

using testing::AllOf;
using testing::HasSubstr;

TEST(ApiResponse, CarriesItsResultAsJsonInsideAString) {
  using Reports = std::vector<ErrorReportDto>;
  // An absent list leaves the content member out, while an empty list is still a result and gives
  // the text "[]".
  const std::pair<ApiResponse, const char*> cases[] = {
      {ApiResponse::Ok(), R"({"statusCode":200})"},
      {ApiResponse::OkBool(false), R"({"statusCode":200,"content":"false"})"},
      {ApiResponse::Respond(ErrorReportDto{}), R"({"statusCode":200,"content":"{}"})"},
      {ApiResponse::Respond(Reports{}), R"({"statusCode":200,"content":"[]"})"},
      {ApiResponse::Respond(std::optional<Reports>()), R"({"statusCode":200})"},
      {ApiResponse::Forbidden(errors::kInvalidSession),
       R"({"statusCode":403,"content":"{\"errorCode\":\"QD04\",\"errorDescription\":\"Invalid session\"}"})"}};
  for (const auto& [response, text] : cases) EXPECT_EQ(ToStringSafe(response), text);
}

TEST(ApiResponse, AnswersAReportedErrorWithItsOwnStatusAndReport) {
  const ErrorReportDto report{"X1", "Closed", "Come back later"};
  const auto failure = std::make_exception_ptr(HttpResponseException(report).WithStatus(403));
  EXPECT_EQ(ApiResponse::FromFailure(failure, false), (ApiResponse{403, ToJsonText(report)}));
  EXPECT_EQ(HttpResponseException::FindContent(failure), report);
  EXPECT_EQ(MessageOf(failure), "Closed");
  EXPECT_EQ(Classify(failure), ExceptionKind::Application);

  // A lone inner failure is looked through to its report. Two give nullopt even though both carry
  // the same report, so nothing is picked by position.
  const auto content_within = [](std::vector<std::exception_ptr> failures) {
    return HttpResponseException::FindContent(std::make_exception_ptr(AggregateException("", std::move(failures))));
  };
  EXPECT_EQ(content_within({failure}), report);
  EXPECT_EQ(content_within({failure, failure}), std::nullopt);

  // The flag that shows details has no effect on a reported error: "private detail" stays out of
  // the answer. Without WithStatus the status is 400.
  const auto own = std::make_exception_ptr(HttpResponseException(errors::kNetworkError, "private detail"));
  EXPECT_EQ(ApiResponse::FromFailure(own, true),
            (ApiResponse{400, R"({"errorCode":"QD2005","errorDescription":"Network error"})"}));
}

TEST(ApiResponse, ShowsOtherFailuresOnlyWhenAllowed) {
  ArgumentException error("bad stack");
  // The value comes first and its name second, hence "Json: {request}" in the shown text.
  error.WithData("{request}", "Json");
  const auto failure = std::make_exception_ptr(error);
  EXPECT_EQ(HttpResponseException::FindContent(failure), std::nullopt);
  EXPECT_EQ(ApiResponse::FromFailure(failure, false), (ApiResponse{500, "error"}));

  const ApiResponse shown = ApiResponse::FromFailure(failure, true);
  EXPECT_EQ(shown.StatusCode, 500);
  EXPECT_THAT(shown.Content.value(), AllOf(HasSubstr("bad stack"), HasSubstr("Json: {request}")));
}

}  // namespace
}  // namespace quandrel
