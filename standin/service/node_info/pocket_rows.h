#pragma once

#include <span>
#include <string>
#include <vector>

#include "domain/api/get_aggregated_node_info.h"
#include "service/node_info/node_extract.h"

// The numbers of a group of pockets; docs/service.md says what each means.
namespace quandrel {

using PocketGroup = std::span<const PocketFacts* const>;

/// With a list for each quantity if the pockets have `action_count` actions, and not none.
GetAggregatedNodeInfoApi::BasicInfo MakeRow(std::string name, PocketGroup group, int action_count);

/// A pocket that reaches the node, and its share of its group's weight.
struct WeightedPocket {
  const PocketFacts* Facts;
  double Share;
};

/// Those that have a number for `value`, by that number.
std::vector<WeightedPocket> RankBy(double PocketFacts::*value, PocketGroup group);

}  // namespace quandrel
