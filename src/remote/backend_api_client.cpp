/*
 * Sends solver work to the internal API and turns the replies into builders and static data.
 * `GetStaticBuilders` does the main step: one request for all works, then one builder per work,
 * each with factories that can fetch the rest later. `GetStaticBuilder` is the same call with one
 * work, and `BuildStatic` goes on to run that builder. The static factories of one reply share a
 * street cache, whose mutex lets them run on several threads.
 */
#include "remote/backend_api_client.h"

#include <mutex>

#include "Proto/Domain.pb.h"
#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/solver_tree.h"
#include "domain/task/solver_task_dto.h"
#include "remote/accessor_cache_mapping.h"
#include "remote/builder_dto_mapping.h"
#include "remote/internal_api_client.h"
#include "solver/accessor/accessor_cache.h"
#include "static/street/street_locator.h"

namespace quandrel {
namespace {

/// Lets the builders of one reply compute their street data once, without keeping it alive.
class StreetLocatorCache {
 public:
  // The first caller computes under the lock while the others wait. Once a result is alive, a
  // caller releases the lock and passes that result to `StreetLocator::Run`, so later runs can
  // overlap. If the first computation throws, nothing is stored and the next caller starts afresh;
  // the same happens after the last holder lets go of the data, because the weak pointer then
  // yields null.
  std::shared_ptr<const StreetLocator> Run(const CfrStaticBuilder& builder, const ControlToken& control) {
    std::unique_lock gate(gate_);
    const std::shared_ptr<const StreetLocator> previous = computed_.lock();
    if (previous) gate.unlock();
    std::shared_ptr<const StreetLocator> streets = StreetLocator::Run(*builder.StreetLocatorLite, previous, control);
    // Reached with the lock still held, as only a caller with a `previous` has released it. Such a
    // caller must not write here, or it would race with others reading `computed_`.
    if (!previous) computed_ = streets;
    return streets;
  }

 private:
  std::mutex gate_;  ///< Held while there is nothing to share yet: the others would only repeat that work.
  std::weak_ptr<const StreetLocator> computed_;
};

const Guid& SessionIdOf(const SolverWork& work) { return Preconditions::NotNull(work.Session(), "work.Session").Id; }

// Each call makes a new cache, and copies of the returned factory share it. The factory also holds
// the client, which therefore lives as long as any copy does.
CfrStaticBuilder::Factory MakeFactory(const std::shared_ptr<const QuandrelInternalApiClient>& client) {
  const auto cache = std::make_shared<StreetLocatorCache>();
  return [client, cache](std::shared_ptr<const CfrStaticBuilder> builder, const ControlToken& control) {
    // Done before the request, so a failure or a stop in the street computation sends nothing.
    std::shared_ptr<const StreetLocator> streets = cache->Run(*builder, control);
    const SolverWork& work = *builder->Work();
    const CfrStaticDto reply = client->GetStatic(work.ToDto(), SessionIdOf(work), control.StopToken());
    return std::make_shared<const CfrStatic>(std::move(builder), std::move(streets), ToCfrCalculatorBuilder(reply));
  };
}

}  // namespace

SolverTreeDto BackendApiClient::BuildTree(const SolverWork& work, bool flop_only, std::stop_token stop) const {
  return Preconditions::NotNull(client_->BuildTree(work.ToDto(), flop_only, SessionIdOf(work), stop), "tree");
}

std::vector<std::shared_ptr<const CfrStaticBuilder>> BackendApiClient::GetStaticBuilders(
    std::span<const std::shared_ptr<const SolverWork>> works, std::stop_token stop) const {
  // `works.front()` below needs at least one element.
  if (works.empty()) return {};
  std::vector<SolverTaskDto> tasks;
  for (const auto& work : works) tasks.push_back(work->ToDto());
  const CfrStaticBuilderDtoArray reply = client_->GetStaticBuilders(tasks, SessionIdOf(*works.front()), stop);
  // One builder answers each work, in order; those after the last work are not read.
  Preconditions::AtLeast<size_t>(reply.cfrstaticbuilder_size(), works.size(), "CfrStaticBuilder.Count");

  // Made once, outside the loop: a factory per builder would give each its own street cache and
  // share nothing.
  const CfrStaticBuilder::Factory factory = MakeFactory(client_);
  std::vector<std::shared_ptr<const CfrStaticBuilder>> builders;
  for (int index = 0; const auto& work : works) {
    // The works of one request may differ in their ranges, so each builder has the pockets of its own.
    const CfrStaticBuilderDto& received = reply.cfrstaticbuilder(index++);
    CfrStaticBuilder builder = ToCfrStaticBuilder(received, work);
    builder.PocketsDecoder = std::make_shared<const PocketsDecoder>(ToPocketsDecoder(received));
    builder.StreetLocatorLite = std::make_shared<StreetLocatorLite>(work);
    builder.CfrStaticFactory = factory;
    // Captures a copy of this object and the work's pointer, so it can be called after both this
    // object and `works` are gone.
    builder.TreeDtoFactory = [backend = *this, work] { return backend.BuildTree(*work, /*flop_only=*/false); };
    builders.push_back(std::make_shared<CfrStaticBuilder>(std::move(builder)));
  }
  return builders;
}

std::shared_ptr<const CfrStaticBuilder> BackendApiClient::GetStaticBuilder(
    const std::shared_ptr<const SolverWork>& work, std::stop_token stop) const {
  // The span covers the caller's own pointer for the length of the call. One work gives exactly
  // one builder, so `front` has an element.
  return GetStaticBuilders({&work, 1}, stop).front();
}

std::shared_ptr<const CfrStatic> BackendApiClient::BuildStatic(const std::shared_ptr<const SolverWork>& work,
                                                               const ControlToken& control) const {
  return CfrStatic::Build(GetStaticBuilder(work, control.StopToken()), control);
}

GetAggregatedNodeInfoApi::Result BackendApiClient::GetAggregatedNodeInfo(const AccessorCache& cache,
                                                                         const StructureMeta& node, Runouts runouts,
                                                                         std::stop_token stop) const {
  // Looked up first, so a work without a session fails before the whole cache is converted.
  const Guid& session = SessionIdOf(*cache.StaticBuilder->Work());
  return Preconditions::NotNull(
      client_->GetAggregatedNodeInfo(ToAccessorCacheDto(cache), node.Index, runouts.ToKey(), session, stop), "result");
}

}  // namespace quandrel
