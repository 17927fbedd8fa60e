#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "domain/errors/http_response_exception.h"
#include "domain/json/dto.h"

namespace quandrel {

/// The envelope in which every exported function answers.
struct ApiResponse {
  int StatusCode = 0;
  std::optional<std::string> Content;  ///< A plain text, or the JSON text of a result or of an error report.

  static ApiResponse Ok(std::optional<std::string> text = std::nullopt) { return {http_status::kOk, std::move(text)}; }
  static ApiResponse OkBool(bool value) { return Respond(value); }

  /// Success with the JSON text of a record or a list of records; without content for an absent one.
  template <class T>
  static ApiResponse Respond(const T& result) {
    if constexpr (WrittenInParts<T>) {
      // A part at a time: the history of a batch player is hundreds of megabytes of text, and many times that as nodes.
      std::string text;
      AppendJson(text, result);
      return Ok(std::move(text));
    } else if constexpr (kIsOptionalInParts<T>) {
      return result ? Respond(*result) : Ok();
    } else {
      const Json node = ToJson(result);
      return node.IsNull() ? Ok() : Ok(node.ToString());
    }
  }

  static ApiResponse Forbidden(const ErrorReportDto& report);
  static ApiResponse FromHttpException(const HttpResponseException& error);
  static ApiResponse InternalError();
  static ApiResponse InternalErrorWithText(const std::exception_ptr& failure);

  /// The answer to any failure. Unless it carries a report, its text is shown only if the settings allow that.
  static ApiResponse FromFailure(const std::exception_ptr& failure, bool allow_exceptions_reporting);

  static constexpr bool PrintsAsJson = true;
  bool operator==(const ApiResponse&) const = default;
  BOOST_DESCRIBE_CLASS(ApiResponse, (), (StatusCode, Content), (), ())
};

}  // namespace quandrel
