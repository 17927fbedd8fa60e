#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json/dto.h"

namespace quandrel {

/// The table that a spot comes from.
struct SolverMetaDto {
  int IpPosition = 0;  ///< A seat.
  int OopPosition = 0;
  std::optional<std::vector<double>> Stacks;  ///< By seat.
  std::optional<std::vector<double>> Bets;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const SolverMetaDto&) const = default;
  BOOST_DESCRIBE_CLASS(SolverMetaDto, (), (IpPosition, OopPosition, Stacks, Bets), (), ())
};

}  // namespace quandrel
