/*
 * Holds the request and the result of solving one key on many flops, as plain described structs.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/api/solver_static.h"
#include "domain/task/compound_task_key_dto.h"
#include "utilities/record.h"

namespace quandrel::CalculateBatchApi {

/// One key to solve on many flops.
struct Input {
  std::optional<std::string> Flops;
  std::optional<CompoundTaskKeyDto> Key;  ///< Its task has no flop.

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  // A new field has to be listed here too, or code that walks the description misses it.
  BOOST_DESCRIBE_CLASS(Input, (), (Flops, Key), (), ())
};

struct Result {
  // An absent list and an empty one compare as different.
  std::optional<std::vector<SolverStaticDto>> Solvers;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (), (Solvers), (), ())
};

}  // namespace quandrel::CalculateBatchApi
