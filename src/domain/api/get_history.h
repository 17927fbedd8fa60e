/*
 * Holds the answer to a history query as one optional list, so that an absent list and an empty
 * one stay different values, also in comparison.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/history/history_record_dto.h"
#include "utilities/record.h"

namespace quandrel::GetHistoryApi {

struct Result {
  std::optional<std::vector<HistoryRecordDto>> History;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  // A new member must be added here too: the defaulted comparison sees it without this, but code
  // that walks the described members does not.
  BOOST_DESCRIBE_CLASS(Result, (), (History), (), ())
};

}  // namespace quandrel::GetHistoryApi
