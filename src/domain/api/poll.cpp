/*
 * Renders a poll answer as text in two stages: the short values are joined into a title, then the
 * two lists are appended beneath it under their names.
 */
#include "domain/api/poll.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel::PollApi {

std::string Result::ToStringMultilined(std::string_view indent) const {
  // The chain is written by hand, so a new member of the record stays out of the text until it is
  // added here or below.
  const std::string title = ToStringHelper("PollApi.Result")
                                .AddIfPresent(RequestedMode)
                                .AddNamed("ActiveSolvers", ActiveSolvers)
                                .AddNamed("Solvers", Solvers)
                                .AddNamed("AvailableMemory", AvailableMemory)
                                .AddNamed("TotalMemory", TotalMemory)
                                .AddNamed("ServerId", ServerId)
                                .AddNamed("EngineId", EngineId)
                                .AddNamed("Updated", Updated)
                                .ToString();
  return MultilineHelper(title, indent).Append(History, "History").Append(RecentGroupped, "RecentGroupped").ToString();
}

}  // namespace quandrel::PollApi
