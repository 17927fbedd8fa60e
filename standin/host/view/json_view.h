#pragma once

#include <span>
#include <string>

#include "host/solve/batch.h"
#include "host/solve/node_result.h"
#include "host/solve/solve.h"

namespace quandrel::host {

/// The result for a program to read. Shares and equities run from 0 to 1.
Json ResultJson(const std::string& id, const Progress& progress, const Spot& spot, const Place& place,
                const NodeResult& result);

/// The pockets of the player to act, each {pocket, weight, ev, equity, frequencies}.
Json CombosJson(const NodeResult& result);

/// Each {cards, oop, ip}.
Json RunoutsJson(std::span<const Runout> runouts);

/// {flops}, the result at each one's root.
Json BatchJson(std::span<const FlopResult> flops);

}  // namespace quandrel::host
