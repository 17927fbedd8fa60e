#pragma once

#include <optional>

#include "domain/api/get_structure_ranges.h"

namespace quandrel {

class ISolverAccessorProvider;

/// How often each action of the tree is taken on one runout. None while the solution has nothing to read.
std::optional<GetStructureRangesApi::Result> ViewStructureRanges(const ISolverAccessorProvider& solution,
                                                                 const GetStructureRangesApi::Input& input);

}  // namespace quandrel
