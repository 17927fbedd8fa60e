#pragma once

#include <optional>
#include <vector>

#include "cards/pocket.h"
#include "utilities/pair.h"

namespace quandrel {

/// The pockets behind the positions of the per-pocket vectors that the host is given.
struct PocketsDecoder {
  /// A player's pockets of one class.
  struct StarterGroup {
    std::optional<HandClass> Starter;  ///< None when the internal API named no known class.
    std::vector<int> PocketIndices;    ///< Into that player's `Pockets`.
  };

  Pair<std::vector<Pocket>> Pockets;
  Pair<std::vector<StarterGroup>> StartersMapping;

  /// Raises `PreconditionException` for a pocket that is listed twice or an index outside its list.
  void Validate() const;
};

}  // namespace quandrel
