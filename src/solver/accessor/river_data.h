#pragma once

#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cards/runouts.h"
#include "static/tree/structure_tree.h"

namespace quandrel {

/// Where the river nodes of a tree lie in the arrays of a `RiverData`. All rivers share it.
struct RiverLayout {
  struct Place {
    int Ordinal = -1;  ///< Among the river nodes; -1 for any other.
    int FirstAction = 0;
    int ActionCount = 0;
  };

  explicit RiverLayout(const StructureTree& tree);

  std::vector<Place> ByNode;
  int NodeCount = 0;
  int ActionCount = 0;
};

/// What the whole ranges do on one river. `node` is any index of the tree.
class RiverData {
 public:
  /// Averages over a player's range, before the node's shift is taken off the value. NaN where there is none.
  struct Point {
    float Ev = std::numeric_limits<float>::quiet_NaN();
    float Equity = std::numeric_limits<float>::quiet_NaN();
  };

  RiverData(quandrel::Runouts runouts, std::shared_ptr<const RiverLayout> layout);

  quandrel::Runouts Runouts() const { return runouts_; }

  Point GetPoint(int node, Owner owner) const;

  /// How often each action is taken, NaN where the node is never reached. Empty for a node without a strategy.
  std::span<const float> GetStrategy(int node) const;

  /// Both raise `PreconditionException` for a node that is not on the river; the second also unless there is one
  /// frequency for each of its actions.
  void SetPoint(int node, Owner owner, Point point);
  void SetStrategy(int node, std::span<const float> frequencies);

  std::string ToString() const;

 private:
  const RiverLayout::Place& RiverPlace(int node) const;

  quandrel::Runouts runouts_;
  std::shared_ptr<const RiverLayout> layout_;
  std::vector<Pair<Point>> points_;  ///< By ordinal.
  std::vector<bool> has_strategy_;   ///< By ordinal.
  std::vector<float> frequencies_;
};

}  // namespace quandrel
