#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "solver/accessor/solver_accessor.h"
#include "static/street/runouts_locator.h"

namespace quandrel {

/// An extract of a solution, with all that the internal API needs to describe a few nodes on one runout.
struct AccessorCache {
  /// Each vector is in the pocket order of the node's street. What the accessor lacks is left out.
  struct Node {
    quandrel::Runouts Runouts;  ///< Cut to the node's street.
    Pair<std::optional<Cumulative>> Cumulatives;
    Pair<std::optional<PocketWeights>> Weights;  ///< What each of the player's pockets meets of the opponent's reach.
    Pair<std::optional<quandrel::Equities>> Equities;
    Pair<std::optional<Counterfactual>> Counterfactuals;
    std::optional<LocalRanges> Strategy;
  };

  std::shared_ptr<const CfrStaticBuilder> StaticBuilder;
  std::map<int, Node> Nodes;  ///< By index.
  quandrel::Runouts Runouts;  ///< The longest that was asked for.
  quandrel::SuitMapper SuitMapper;

  /// What a view of `node` needs: its own values, those of its parent and of each player's latest action where the
  /// accessor answers for them, and those that follow them. Raises the accessor's report for `node` itself.
  static AccessorCache Around(const ISolverAccessor& accessor, const StructureNode& node,
                              const RunoutsLocator::Location& location);
};

/// Collects the nodes of an `AccessorCache`, then reads them.
class AccessorCacheBuilder {
 public:
  /// `suit_mapper` leads from the host's suits to the solved ones. The accessor must outlive the builder.
  AccessorCacheBuilder(const ISolverAccessor& accessor, SuitMapper suit_mapper)
      : accessor_(accessor), suit_mapper_(suit_mapper) {}

  /// Asks for the node, if there is one, and for those of its children that the accessor allows. One whose street the
  /// runouts do not reach is left out.
  AccessorCacheBuilder& Add(const StructureNode* node, Runouts runouts);

  /// Raises `PreconditionException` for runouts that contradict each other, and the accessor's report for a node that
  /// it forbids.
  AccessorCache Build() const;

  std::string ToString() const;

 private:
  const ISolverAccessor& accessor_;
  SuitMapper suit_mapper_;
  std::set<std::pair<int, Runouts>> requests_;
};

}  // namespace quandrel
