#pragma once

#include <functional>
#include <string_view>

#include "solver/accessor/solver_accessor.h"

namespace quandrel {

/// What a player makes from a node on, in chips of the pot, on average over the deals that get there.
struct NaiveResult {
  double Ev = 0;
  double BestEv = 0;
  double Weight = 0;  ///< Of the deals that get there: the product of both players' reach.

  double Gain() const { return BestEv - Ev; }
};

/// Whether a pocket must keep its strategy at a node, even in a best response.
using IsLocked = std::function<bool(const StructureMeta& node, Pocket pocket)>;

/// Plays out every deal of a cash spot card by card, without suit symmetry and without the calculator. It
/// takes only the tree and the strategies from the accessor. `runouts` holds exactly the cards of the node's street.
NaiveResult PlayOut(const ISolverAccessor& accessor, Owner hero, std::string_view node = "#", Runouts runouts = {},
                    IsLocked is_locked = nullptr);

}  // namespace quandrel
