#pragma once

#include <optional>
#include <string>
#include <vector>

#include "utilities/guid.h"
#include "utilities/record.h"

namespace quandrel::GetBucketsApi {

struct Input {
  quandrel::Guid Guid;  ///< The history entry of the solution.
  std::optional<std::string> NodeId;
  std::optional<std::string> Player;
  std::optional<std::string> Runouts;  ///< The turn card, then the river card; "#" or empty for none.

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  BOOST_DESCRIBE_CLASS(Input, (), (Guid, NodeId, Player, Runouts), (), ())
};

/// For each starting pocket of the player, its position among the pockets of the node's street, or -1.
struct Result {
  std::optional<std::vector<int>> Buckets;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (), (Buckets), (), ())
};

}  // namespace quandrel::GetBucketsApi
