#pragma once

#include <optional>

#include "domain/api/get_aggregated_runouts_info.h"

namespace quandrel {

class ISolverAccessorProvider;

/// What the whole ranges get and do at a turn or river node, on each card of that street. A draw stands for the node
/// that it leads to. Rivers that the solution keeps summaries of are read from those, and give no frames if one of
/// them lacks its summary. None while the solution has nothing to read, and for rivers that it keeps no summary of.
std::optional<GetAggregatedRunoutsInfoApi::Result> ViewRunoutsInfo(const ISolverAccessorProvider& solution,
                                                                   const GetAggregatedRunoutsInfoApi::Input& input);

}  // namespace quandrel
