/*
 * Turns per-index shifts into per-node values and prints a tree as a summary title followed by its
 * nodes.
 */
#include "domain/api/solver_tree.h"

#include <fmt/core.h>

#include "domain/json/dto.h"
#include "utilities/preconditions.h"
#include "utilities/text/multiline.h"

namespace quandrel {

// Results follow the order of the nodes, not of their indices: with shifts {1, 2, 4}, base 10 and
// nodes of index 2 then 0, it gives {14, 11}.
std::vector<double> SolverTreeDto::ShiftsOfNodes(std::span<const float> shifts, float base) const {
  std::vector<double> result;
  for (const std::optional<NodeDto>& node : QD_GUARD(NotNull, Nodes)) {
    // The upper bound is the last valid position, so three shifts admit 0 to 2, and empty shifts
    // give -1, which admits no index.
    const int index = Preconditions::InRange(QD_GUARD(NotNull, node).Index, 0, std::ssize(shifts) - 1, "node.Index");
    // Both operands are widened before the addition, since a float sum can lose digits: 16777216 +
    // 1 stays 16777216 in float.
    result.push_back(double{shifts[index]} + double{base});
  }
  return result;
}

std::string SolverTreeDto::ToStringMultilined(std::string_view indent) const {
  const std::string title = fmt::format("SolverTreeDto: MemoryRequired: {}; TreeSize: {}; ErrorCode: {}",
                                        ToStringSafe(MemoryRequired), ToStringSafe(TreeSize), ToStringSafe(ErrorCode));
  return MultilineHelper(title, indent).AppendItems(Nodes).ToString();
}

}  // namespace quandrel
