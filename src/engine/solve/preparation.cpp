#include "engine/solve/preparation.h"

#include <vector>

#include "domain/errors/http_response_exception.h"
#include "engine/chain/cfr_static_builder_chain.h"
#include "engine/sizing/auto_builder_activity.h"
#include "engine/solve/engine_state.h"
#include "engine/solve/line_symmetry.h"
#include "solver/key_builder.h"
#include "solver/locks/lock_entries.h"

namespace quandrel {
namespace {

using State = HistoryDescriptor::State;
using StaticData = HistoryDescriptor::StaticData;

/// Applies `change` if the entry still has the key of `basis`.
void Commit(HistoryDescriptor& entry, const StaticData& basis, FunctionRef<void(State&)> change) {
  entry.Update([&](State& state) {
    if (state.Data->Generation != basis.Generation) throw OperationCanceledException();
    change(state);
  });
}

std::optional<SolverTask> NormalizedTaskOf(const SessionHistory::Entry& entry) {
  if (!entry) return std::nullopt;
  const std::shared_ptr<const HistoryRecord> record = entry->Record();
  return record->NormalizedKey ? record->NormalizedKey->Task : std::nullopt;
}

std::shared_ptr<const CfrStaticBuilder> Build(EngineState& engine, const HistoryRun& run, const StaticData& basis) {
  AutoBuilderActivity::Precedents precedents{.Resolved = NormalizedTaskOf(run.Entry),
                                             .RulesSource = NormalizedTaskOf(engine.History.Find(basis.SourceId))};
  if (!precedents.RulesSource) precedents.RulesSource = NormalizedTaskOf(engine.History.Find(basis.ParentId));

  // Built as the solution of the entry or of its source was solved, which the files keep, whatever the settings say; an
  // edit of the whole game that has no solution yet as the solution that it edits.
  const std::optional<bool> solved = SymmetryOfLine(engine, run.Entry, run.StopToken());
  const SolveContext context = engine.Context.WithSuitSymmetry(solved ? solved : basis.SuitSymmetry);
  const auto activity = std::make_shared<AutoBuilderActivity>(context, run.Control.Token());
  Commit(*run.Entry, basis, [&](State& state) {
    state.ChangeData([&](StaticData& data) { data.AutoBuilderActivityReference = activity; });
  });
  return activity->Build(Preconditions::NotNull(basis.GeneratedKey->Task, "key.Task"), precedents);
}

/// Returns whether the record changed.
bool Describe(HistoryRecord& record, const CfrStaticBuilder& builder, const CompoundTaskKey& normalized) {
  const int tree_size = builder.Tree().Count();
  if (record.NormalizedKey == normalized && record.TreeSize == tree_size && record.MemoryRequired == builder.SizeOf) {
    return false;
  }
  record.NormalizedKey = normalized;
  record.TreeSize = tree_size;
  record.MemoryRequired = builder.SizeOf;
  return true;
}

/// The tree is the first to know whether the requested locks fit it. One that does not is the request's fault. A key
/// that was built before keeps its locks: one for cards that its node has not dealt locked nothing, and still does not.
void ValidateLocks(const std::vector<LockEntry>& locks, const StructureTree& tree, bool was_built) try {
  for (const LockEntry& lock : locks) {
    ValidateLock(lock, tree);
    if (!was_built) ValidateLockStreet(lock, tree);
  }
} catch (const PreconditionException& refusal) {
  RefuseAsInvalidRequest(refusal);
}

void BuildUnlessBuilt(EngineState& engine, const HistoryRun& run) {
  const std::shared_ptr<const StaticData> basis = run.Entry->Data();
  if (basis->CfrStaticBuilder) return;
  const std::shared_ptr<const CfrStaticBuilder> builder = Build(engine, run, *basis);
  ValidateLocks(basis->GeneratedKey->Locks, builder->Tree(), run.Entry->Record()->NormalizedKey.has_value());
  const CompoundTaskKey normalized =
      KeyBuilder{builder, SolverClarification::Create(*basis->GeneratedKey, builder->Work())}.ToCompoundTaskKey();

  bool changed = false;
  Commit(*run.Entry, *basis, [&](State& state) {
    state.ChangeData([&](StaticData& data) { data.CfrStaticBuilder = builder; });
    state.ChangeRecord([&](HistoryRecord& record) { changed = Describe(record, *builder, normalized); });
  });
  if (changed) engine.Publisher->Publish(run.Entry);
}

}  // namespace

void PrepareStaticBuilder(EngineState& engine, const HistoryRun& run, SlotUse slot_use) {
  if (run.Entry->Data()->CfrStaticBuilder) return;
  if (slot_use == SlotUse::Claim) {
    engine.Publisher->Publish(run.Entry);
    engine.Slot.Run(run, [&] { BuildUnlessBuilt(engine, run); });
  } else {
    engine.Slot.Reset(run);
    BuildUnlessBuilt(engine, run);
  }
}

void PrepareChain(EngineState& engine, const HistoryRun& run, std::span<const LineMember> line) {
  std::vector<CfrStaticBuilderChain::Link> links;
  for (const LineMember& member : line) {
    links.push_back({member.State.Record->NormalizedKey, member.State.Data->CfrStaticBuilder});
  }
  const SolveContext context = ContextOfLine(
      engine, *Preconditions::NotNull(line.back().State.Data->CfrStaticBuilder, "CfrStaticBuilder").Work());
  const auto chain = CfrStaticBuilderChain::Create(links, context, run.StopToken());
  Commit(*run.Entry, *line.back().State.Data,
         [&](State& state) { state.ChangeData([&](StaticData& data) { data.CfrStaticBuilders = chain; }); });
}

}  // namespace quandrel
