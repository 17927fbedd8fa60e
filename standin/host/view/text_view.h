#pragma once

#include <string>

#include "host/solve/node_result.h"
#include "host/solve/solve.h"
#include "host/view/terminal.h"

// What a person reads, in the order in which it appears.
namespace quandrel::host {

/// The flop, the ranges and the tree.
std::string SpotText(const Terminal& terminal, const Spot& spot);

/// One line, without its end.
std::string ProgressText(const Terminal& terminal, const Progress& progress);

/// The line of play, the players' values, the actions and the grid.
std::string NodeText(const Terminal& terminal, const Spot& spot, const Place& place, const NodeResult& result);

}  // namespace quandrel::host
