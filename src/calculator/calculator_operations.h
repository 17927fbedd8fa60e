#pragma once

#include <optional>
#include <vector>

#include "static/cfr_static.h"
#include "static/showdown/leaf_kernels.h"
#include "static/tree/tree_filter.h"

namespace quandrel {

/// The work of one hero's pass below some of a street's roots, in the order in which it is done. Its slots are its own:
/// rows of the villain's reach and of the hero's values, both numbered densely from 0.
struct Segment {
  /// A node where the pass enters or leaves the street.
  struct Junction {
    int Position = 0;  ///< Among the street's roots, or its draws. Draw i leads to root i of the next street.
    int Node = 0;
    int Reach = 0;
    int Value = 0;
  };

  struct Operation {
    int Node = 0;
    int Slot = 0;
    std::vector<int> ChildSlots;  ///< Negative for a child whose value is left out.
    bool IsHero = false;
    int Kept = 0;  ///< Of a multiply: this many leading children's rows hold the node's reach already.
    /// Of a hero's add-up at a node whose slot is not its first child's: the row that gets the node's value, which is
    /// that of the first child with a value; -1 when none has one.
    std::optional<int> Written;
  };

  /// A leaf's node, and the slot of its values.
  struct Leaf {
    int Node = 0;
    int Value = 0;
  };

  struct NodeRange {
    int First = 0;
    int Last = 0;
  };

  Pair<std::optional<NodeRange>> Decisions;  ///< Each player's lowest and highest.
  std::vector<Junction> Roots;
  std::vector<Operation> Multiply;  ///< The villain's decisions, top down.
  std::vector<Junction> Draws;
  std::vector<LeafInstruction> Showdowns;
  std::vector<LeafInstruction> Folds;
  /// On a river, folds that face the reach of the showdown at their place: a player who gives up faces the reach that a
  /// call faces, so one sweep serves both.
  std::vector<LeafInstruction> Partners;
  std::vector<Leaf> Leaves;      ///< In the order in which a listener hears of their values.
  std::vector<Operation> AddUp;  ///< All decisions, bottom up.
};

/// One hero's pass over a street of one phase. A flop or a turn is one segment. A river has no draws to wait for, so it
/// is cut into segments small enough to stay in the cache, which take turns on the same rows.
struct StreetProgram {
  std::vector<Segment> Segments;
  int ReachRows = 0;
  int ValueRows = 0;
};

/// The received programs, cut down to the nodes of a filter and arranged for running.
class CalculatorOperations {
 public:
  CalculatorOperations(const CfrStatic& cfr_static, const TreeFilter& filter);

  const StreetProgram& For(Phase phase, Owner hero) const { return programs_[phase][hero]; }

 private:
  PhaseContainer<Pair<StreetProgram>> programs_;
};

}  // namespace quandrel
