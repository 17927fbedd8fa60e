/*
 * Flattens a cache of per-node results into one protobuf message. Facts about the whole task are
 * set once; then each cached node is looked up by index in the builder's tree, and its values are
 * appended to the list for their kind. Every entry and strategy repeats its node's index, code and
 * runouts, so none has to be recognised by its position.
 */
#include "remote/accessor_cache_mapping.h"

#include "Proto/Domain.pb.h"
#include "domain/json/dto.h"
#include "domain/task/solver_task_dto.h"
#include "remote/schema_enums.h"
#include "solver/accessor/accessor_cache.h"

namespace quandrel {
namespace {

template <class Message>
void WriteKey(const StructureMeta& node, Runouts runouts, Message& message) {
  message.set_nodeindex(node.Index);
  message.set_nodeid(node.Code);
  message.set_runouts(runouts.ToText());
}

// An owner without values adds nothing, so a node whose values are filled for IP alone gives one
// entry, marked IP. The owner must be written, as the key is the same for both.
template <class Values>
void AddEntries(const StructureMeta& node, Runouts runouts, const Pair<std::optional<Values>>& values,
                google::protobuf::RepeatedPtrField<AccessorCacheEntryDto>* entries) {
  for (const Owner owner : kOwners) {
    if (!values[owner]) continue;
    AccessorCacheEntryDto& entry = *entries->Add();
    WriteKey(node, runouts, entry);
    entry.set_owner(ToOwnerDto(owner));
    entry.mutable_content()->Assign(values[owner]->begin(), values[owner]->end());
  }
}

void WriteStrategy(const StructureMeta& node, Runouts runouts, const LocalRanges& strategy, StrategyDto& message) {
  WriteKey(node, runouts, message);
  message.set_islocked(strategy.IsLocked);
  for (const LocalRange& row : strategy.Rows) message.add_content()->mutable_content()->Assign(row.begin(), row.end());
}

}  // namespace

AccessorCacheDto ToAccessorCacheDto(const AccessorCache& cache) {
  const SolverWork& work = *cache.StaticBuilder->Work();
  AccessorCacheDto message;
  message.set_taskjson(ToJsonText(work.ToDto()));
  // These are the cache's own runouts; the entries below carry those stored with their node's
  // values.
  message.set_runouts(cache.Runouts.ToText());
  message.set_withsymmetry(work.SuitSymmetry().has_value());
  message.set_suitmapper(cache.SuitMapper.Value());
  for (const auto& [index, values] : cache.Nodes) {
    const StructureMeta& node = cache.StaticBuilder->Tree()[index].Meta;
    AddEntries(node, values.Runouts, values.Cumulatives, message.mutable_cumulatives());
    AddEntries(node, values.Runouts, values.Weights, message.mutable_weights());
    AddEntries(node, values.Runouts, values.Equities, message.mutable_equities());
    AddEntries(node, values.Runouts, values.Counterfactuals, message.mutable_counterfactuals());
    // A strategy is a single message for the node, not one per owner, and a node without one is
    // left out.
    if (values.Strategy) WriteStrategy(node, values.Runouts, *values.Strategy, *message.add_strategies());
  }
  return message;
}

}  // namespace quandrel
