#pragma once

#include <optional>
#include <string>

#include "domain/json/dto.h"

namespace quandrel {

/// A solve that is described by a hand history.
struct SolverExternalTaskDto {
  std::optional<std::string> ExternalConfig;  ///< The history's text. It must yield exactly one key.

  static constexpr bool PrintsAsJson = true;
  bool operator==(const SolverExternalTaskDto&) const = default;
  BOOST_DESCRIBE_CLASS(SolverExternalTaskDto, (), (ExternalConfig), (), ())
};

}  // namespace quandrel
