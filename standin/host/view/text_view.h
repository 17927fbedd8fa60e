#pragma once

#include <span>
#include <string>

#include "host/solve/batch.h"
#include "host/solve/node_result.h"
#include "host/solve/solve.h"
#include "host/view/terminal.h"

// What a person reads, in the order in which it appears.
namespace quandrel::host {

/// The flop, the ranges and the tree.
std::string SpotText(const Terminal& terminal, const Spot& spot);

/// One line, without its end.
std::string ProgressText(const Terminal& terminal, const Progress& progress);

/// The entry's id, which `call` and `Delete` take, on a line of its own.
std::string EntryText(const Terminal& terminal, const std::string& id);

/// The line of play, the players' values, the actions and the grid.
std::string NodeText(const Terminal& terminal, const Spot& spot, const Place& place, const NodeResult& result);

/// A line for each flop, their average, and how far the solves came: the most iterations and exploitability of any.
/// There is at least one flop.
std::string BatchText(const Terminal& terminal, std::span<const FlopResult> flops);

/// One sentence, without its end.
std::string RefusalText(const MemoryRefused& refusal);

/// A line for each pocket of the player to act, the best first: its weight, EV, equity and strategy.
std::string CombosText(const Terminal& terminal, const Place& place, const NodeResult& result);

/// A line for each card that `place` deals: both players' EVs and equities, and the first actions after it.
std::string RunoutsText(const Terminal& terminal, const Spot& spot, const Place& place,
                        std::span<const Runout> runouts);

}  // namespace quandrel::host
