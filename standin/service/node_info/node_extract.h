#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cards/pocket.h"
#include "cards/runouts.h"
#include "utilities/pair.h"

class AccessorCacheDto;

namespace quandrel {

struct QuandrelSettings;

/// What a solution says of one pocket at a node. A value that it lacks is NaN.
struct PocketFacts {
  quandrel::Pocket Pocket;
  double Reach = 0;   ///< Its weight in the range times the player's own frequencies on the way here.
  double Facing = 0;  ///< The opponent's reach that it can meet, over all runouts to come.
  double Ev = 0;      ///< Unshifted.
  double Equity = 0;
  std::vector<double> Probabilities;  ///< By action, for the player to act.
  std::vector<double> ActionEvs;
};

/// One node of a solution in the host's suits, with every pocket of a symmetry class on its own.
struct NodeExtract {
  std::string Code;
  CardsSet Board;
  std::optional<Owner> Actor;
  int ActionCount = 0;  ///< 0 where nobody acts, or the solution has no strategy.
  bool IsLocked = false;
  Pair<std::vector<PocketFacts>> Pockets;  ///< In pocket order.

  /// A draw stands for the first node of the next street if `runouts`, in the host's suits, has that street's card.
  /// Raises a `Failure` that names what does not fit the message's own task, and all else that the node lacks.
  static NodeExtract Read(const AccessorCacheDto& cache, int node_index, Runouts runouts,
                          const QuandrelSettings& settings);
};

}  // namespace quandrel
