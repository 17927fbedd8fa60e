#pragma once

#include <optional>

#include "utilities/record.h"

namespace quandrel {

/// Makes a solve fail on purpose, so that a host can test how it copes.
struct SolverControl {
  std::optional<int> FailAt;  ///< The iteration that fails.

  bool operator==(const SolverControl&) const = default;
  BOOST_DESCRIBE_CLASS(SolverControl, (), (FailAt), (), ())
};

/// The JSON form of `SolverControl`.
struct SolverControlDto {
  std::optional<int> FailAt;

  static SolverControlDto FromControl(const SolverControl& control) { return {control.FailAt}; }
  SolverControl ToControl() const { return {FailAt}; }

  bool operator==(const SolverControlDto&) const = default;
  BOOST_DESCRIBE_CLASS(SolverControlDto, (), (FailAt), (), ())
};

}  // namespace quandrel
