#pragma once

#include <optional>
#include <string>
#include <vector>

#include "utilities/guid.h"
#include "utilities/record.h"

namespace quandrel::GetStructureRangesApi {

struct Input {
  quandrel::Guid Guid;                 ///< The history entry of the solution.
  std::optional<std::string> Runouts;  ///< The turn card, then the river card; "#" or empty for none.
  bool RunoutsMode = false;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  BOOST_DESCRIBE_CLASS(Input, (), (Guid, Runouts, RunoutsMode), (), ())
};

struct Result {
  std::optional<std::vector<double>> Probabilities;  ///< By node: how often its parent chooses it; NaN if nobody does.
  std::optional<std::vector<int>> Locked;            ///< The nodes locked on this runout, ascending.

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (), (Probabilities, Locked), (), ())
};

}  // namespace quandrel::GetStructureRangesApi
