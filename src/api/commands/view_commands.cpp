/*
 * Answers each view command by running its view inside the engine's query. The query gets the
 * entry's id, the command's input as JSON text for a cache key, and the callback that computes the
 * answer.
 */
#include "api/commands/view_commands.h"

#include "api/commands/views/node_views.h"
#include "api/commands/views/runouts_view.h"
#include "api/commands/views/structure_ranges_view.h"
#include "domain/json/dto.h"
#include "engine/registry/user_solution_engine.h"

namespace quandrel {
namespace {

/// The answer of `view(solution, input)`, through the solution's cache.
template <class Command, class View>
auto Query(const Command& command, View view) -> decltype(command.Execute()) {
  if (!command.Engine) return std::nullopt;
  const auto compute = [&](const ISolverAccessorProvider& solution) { return view(solution, command.Input); };
  const auto answer = command.Engine->Query(command.Input.Guid, ToJsonText(command.CacheKey()), compute);
  // Nothing from the engine and nothing from the view both end up as none for the caller.
  return answer ? *answer : std::nullopt;
}

}  // namespace

std::optional<GetStructureRangesApi::Result> GetStructureRangesCommand::Execute() const {
  return Query(*this, ViewStructureRanges);
}

std::optional<GetBucketsApi::Result> GetBucketsCommand::Execute() const { return Query(*this, ViewBuckets); }

std::optional<GetAggregatedRunoutsInfoApi::Result> GetAggregatedRunoutsInfoCommand::Execute() const {
  return Query(*this, ViewRunoutsInfo);
}

std::optional<GetAggregatedNodeInfoApi::Result> GetAggregatedNodeInfoCommand::Execute() const {
  // The backend client reaches the view by capture and is no part of the cache key, which is the
  // input alone.
  return Query(*this,
               [this](const auto& solution, const auto& input) { return ViewNodeInfo(solution, input, Backend); });
}

}  // namespace quandrel
