#pragma once

#include <string>

#include "host/solve/node_result.h"
#include "host/solve/solve.h"

namespace quandrel::host {

/// The result for a program to read. Shares and equities run from 0 to 1.
Json ResultJson(const std::string& id, const Progress& progress, const Spot& spot, const Place& place,
                const NodeResult& result);

}  // namespace quandrel::host
