#pragma once

#include "domain/api/get_aggregated_node_info.h"
#include "service/node_info/node_extract.h"

namespace quandrel {

/// The frame of IP, then that of OOP. Their expected values are unshifted, which `NodeIdEncoding` tells the library.
GetAggregatedNodeInfoApi::Result GetAggregatedNodeInfo(const NodeExtract& node);

}  // namespace quandrel
