#pragma once

#include <optional>
#include <string>

#include "domain/task/compound_task_key_dto.h"
#include "utilities/record.h"

namespace quandrel::ParseHistoryApi {

struct Input {
  std::optional<std::string> Histories;  ///< Hand histories, or the JSON of a key, a task or a list of keys.
  std::optional<CompoundTaskKeyDto> CompoundTaskKey;  ///< Completes each parsed key.

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  BOOST_DESCRIBE_CLASS(Input, (), (Histories, CompoundTaskKey), (), ())
};

}  // namespace quandrel::ParseHistoryApi
