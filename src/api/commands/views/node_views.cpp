/*
 * Reads one node in the solution's suits and answers in the host's. Both views find the node,
 * locate the host's cards among those the solution keeps, and then read there. The bucket view
 * needs only the static data, while the node view also needs an accessor and a call to the
 * backend.
 */
#include "api/commands/views/node_views.h"

#include "api/commands/views/viewed_node.h"
#include "engine/activity/accessor_provider.h"
#include "remote/backend_api_client.h"
#include "solver/accessor/accessor_cache.h"
#include "static/street/street_locator.h"

namespace quandrel {
namespace {

/// The cards that the node's view is about. Any more would have a river calculated for nothing.
Runouts RunoutsInView(const StructureNode& node, Runouts runouts) {
  // A draw is seen through its first child, so the street that counts is the one after the card.
  // If the runouts have no part for that phase, they are used whole.
  const StructureNode& last = node.Meta.Type == StructureType::Draw ? *node.Children.front() : node;
  return runouts.TryGetForPhase(last.Meta.Phase).value_or(runouts);
}

/// Turns the solver's expected values into the host's.
void ShiftEvs(GetAggregatedNodeInfoApi::Frame& frame, const CfrStatic& cfr_static) {
  // The encoding marks a frame that is still to be shifted. It is cleared below, so the shift
  // cannot be subtracted twice.
  if (!frame.NodeIdEncoding) return;
  const StructureMeta& node =
      Preconditions::NotNull(cfr_static.Tree().MetaByKey(frame.NodeIdEncoding), "nodeIdEncoding");
  const Owner player = ParseOwner(Preconditions::NotNull(frame.Player, "player"));
  frame.SubtractFromEvs(cfr_static.GetBuilder()->StructureEvs.GetShift(node.Index, player));
  frame.NodeIdEncoding.reset();
  frame.EffectivePrizePool = cfr_static.Work()->EffectivePrizePool();
}

}  // namespace

std::optional<GetBucketsApi::Result> ViewBuckets(const ISolverAccessorProvider& solution,
                                                 const GetBucketsApi::Input& input) {
  const std::shared_ptr<const CfrStatic> cfr_static = solution.Static();
  if (!cfr_static) return std::nullopt;
  const Owner player = ParseOwner(Preconditions::NotNull(input.Player, "player"));
  const Phase phase = FindViewedNode(cfr_static->Tree(), input.NodeId).Meta.Phase;
  const auto [runouts, mapper] = LocateViewed(*cfr_static, Runouts::Parse(input.Runouts), phase);

  const StreetPockets& pockets = cfr_static->Streets().Find(runouts, phase)->Pockets(player);
  std::vector<int> buckets;
  // One bucket for each pocket, in the builder's order. If the mapper swaps hearts and spades,
  // AhKh is looked up as AsKs, but its bucket stays at the position of AhKh.
  for (const Pocket pocket : cfr_static->GetBuilder()->PocketsDecoder->Pockets[player]) {
    buckets.push_back(pockets.IndexOf(mapper.Map(pocket)));
  }
  return GetBucketsApi::Result{std::move(buckets)};
}

std::optional<GetAggregatedNodeInfoApi::Result> ViewNodeInfo(const ISolverAccessorProvider& solution,
                                                             const GetAggregatedNodeInfoApi::Input& input,
                                                             const BackendApiClient& backend) {
  const std::shared_ptr<const CfrStatic> cfr_static = solution.Static();
  if (!cfr_static) return std::nullopt;
  const Runouts runouts = Runouts::Parse(input.Runouts);
  const StructureNode& node = FindViewedNode(cfr_static->Tree(), input.NodeId);
  const RunoutsLocator::Location location = LocateViewed(*cfr_static, runouts, node.Meta.Phase);

  auto accessor = solution.GetAccessorForRunouts(RunoutsInView(node, location.Runouts));
  if (!accessor) return std::nullopt;
  const AccessorCache extract = AccessorCache::Around(*accessor, node, location);
  // The extract is complete by now, so the accessor is let go before the backend call and not held
  // while that lasts.
  accessor.reset();

  // The backend is given the runouts as the host named them, while the extract was built around
  // the located ones.
  GetAggregatedNodeInfoApi::Result result = backend.GetAggregatedNodeInfo(extract, node.Meta, runouts);
  if (!result.Content) return result;
  for (auto& frame : *result.Content) {
    if (frame) ShiftEvs(*frame, *cfr_static);
  }
  return result;
}

}  // namespace quandrel
