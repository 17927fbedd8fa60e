#pragma once

#include <optional>

#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/get_buckets.h"

// Views of one node. Each is none while the solution has nothing to read.
namespace quandrel {

class BackendApiClient;
class ISolverAccessorProvider;

std::optional<GetBucketsApi::Result> ViewBuckets(const ISolverAccessorProvider& solution,
                                                 const GetBucketsApi::Input& input);

/// Has the internal API describe the node from an extract of the solution.
std::optional<GetAggregatedNodeInfoApi::Result> ViewNodeInfo(const ISolverAccessorProvider& solution,
                                                             const GetAggregatedNodeInfoApi::Input& input,
                                                             const BackendApiClient& backend);

}  // namespace quandrel
