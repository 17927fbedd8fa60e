#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/get_aggregated_runouts_info.h"
#include "domain/api/get_buckets.h"
#include "domain/api/get_structure_ranges.h"

// Commands that read a solution, running or finished, through the functions in views/. An answer is computed once for
// each revision of the solution. It is none for an entry that is unknown or has nothing to read now, and for a session
// without an engine.
namespace quandrel {

class BackendApiClient;
class UserSolutionEngine;

struct GetStructureRangesCommand {
  static constexpr std::string_view kName = "GetStructureRangesCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  const GetStructureRangesApi::Input& Input;

  const auto& Subject() const { return Input; }
  const auto& CacheKey() const { return Input; }
  std::optional<GetStructureRangesApi::Result> Execute() const;
};

struct GetBucketsCommand {
  static constexpr std::string_view kName = "GetBucketsCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  const GetBucketsApi::Input& Input;

  const auto& CacheKey() const { return Input; }
  std::optional<GetBucketsApi::Result> Execute() const;
};

struct GetAggregatedRunoutsInfoCommand {
  static constexpr std::string_view kName = "GetAggregatedRunoutsInfoCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  const GetAggregatedRunoutsInfoApi::Input& Input;

  const auto& CacheKey() const { return Input; }
  std::optional<GetAggregatedRunoutsInfoApi::Result> Execute() const;
};

struct GetAggregatedNodeInfoCommand {
  static constexpr std::string_view kName = "GetAggregatedNodeInfoCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  const BackendApiClient& Backend;
  const GetAggregatedNodeInfoApi::Input& Input;

  const auto& CacheKey() const { return Input; }
  std::optional<GetAggregatedNodeInfoApi::Result> Execute() const;
};

}  // namespace quandrel
