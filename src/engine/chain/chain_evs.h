#pragma once

#include <optional>
#include <span>

#include "engine/chain/chain_entry.h"

namespace quandrel {

/// The expected values of the top-level game when each solution of the line is played in place of its parent's part.
/// None for a line without the top-level solution, none unless every entry is open and allows data, and none when their
/// data do not join. It reads the solutions, so it may wait for a pass.
std::optional<Pair<double>> ComputeChainEvs(std::span<const ChainEntry> line);

}  // namespace quandrel
