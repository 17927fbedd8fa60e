#pragma once

#include <optional>
#include <string>

#include "utilities/guid.h"
#include "utilities/record.h"

namespace quandrel {

/// A question about one node of a solution.
struct NodeRequestDto {
  quandrel::Guid Guid;  ///< The history entry of the solution.
  std::optional<std::string> NodeId;
  std::optional<std::string> Runouts;  ///< The turn card, then the river card; "#" or empty for none.

  static constexpr bool PrintsAsJson = true;
  bool operator==(const NodeRequestDto&) const = default;
  BOOST_DESCRIBE_CLASS(NodeRequestDto, (), (Guid, NodeId, Runouts), (), ())
};

}  // namespace quandrel
