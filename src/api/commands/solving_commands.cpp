#include "api/commands/solving_commands.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/commands/solving/edited_key.h"
#include "api/commands/solving/flop_list.h"
#include "api/commands/solving/requested_key.h"
#include "domain/errors/http_response_exception.h"
#include "domain/task/exploitability_target.h"
#include "domain/task/solver_task_container.h"
#include "engine/history/status_kinds.h"
#include "engine/registry/user_solution_engine.h"

namespace quandrel {
namespace {

/// The batch's key, which lacks only a flop.
CompoundTaskKey TemplateKey(const CalculateBatchApi::Input& input) {
  const CompoundTaskKeyDto& dto = Preconditions::NotNull(input.Key, "key");
  // Before the locks are read, whose failure names no lock. A card on one of the flops may be meant for the others.
  LockEntry::ValidateRunouts(dto.Locks, {});
  CompoundTaskKey key = CompoundTaskKey::FromDto(dto).DeepClone();
  const SolverTask& task = Preconditions::NotNull(key.Task, "compoundTaskKeyTemplate.Task");
  Preconditions::IsNull(task.Flop, "compoundTaskKeyTemplate.Task.Flop");
  ExploitabilityTarget::Validate(key.TargetExploitability);
  return key;
}

void JoinNewBatch(CompoundTaskKey& key, const std::vector<std::string>& flops, DateTime now) {
  SolverTaskContext context = key.Context();
  context.BatchMeta = {.Id = Guid::New(), .Created = now, .Flops = {{flops.begin(), flops.end()}}};
  key.Container = SolverTaskContainer::NullIfEmpty(std::move(context));
}

std::string_view StatusName(const HistoryMeta& entry) {
  return EnumNameMap<HistoryStatus>::NameOf(entry.Status).value_or("Unknown");
}

/// An edit below a node is solved inside its source's solution, which gives the rest of the game and its values, so it
/// needs that solution finished. The source is not given up for it.
void RequireSolvedSource(const HistoryMeta& source) try {
  Preconditions::IsTrue(IsSolved(source.Status),
                        fmt::format("The edit is solved inside the solution of {}, which is {}; edit it once it is "
                                    "Finished",
                                    source.Id().ToString(), StatusName(source)));
} catch (const PreconditionException& refusal) {
  RefuseAsInvalidRequest(refusal);
}

/// The edit's key is made from the tree of the entry that it edits, which an entry does not have while its bet sizes
/// are still to be chosen.
void RequireTree(const HistoryMeta& edited) try {
  // A solution that lies only on disk has its tree read when it is opened.
  Preconditions::IsTrue(edited.Data().CfrStaticBuilder != nullptr,
                        edited.Status == HistoryStatus::File
                            ? fmt::format("The tree of {}, which is File, is read once it is open; open it with "
                                          "CalculateHistory, then edit it",
                                          edited.Id().ToString())
                            : fmt::format("The tree of {}, which is {}, is not built yet; edit it once it is Finished",
                                          edited.Id().ToString(), StatusName(edited)));
} catch (const PreconditionException& refusal) {
  RefuseAsInvalidRequest(refusal);
}

/// The two hands in the suit order, each on its runouts unless they share them.
std::string Describe(const LockClash& clash) {
  const auto& [first, second] = std::minmax(clash.Locked, clash.Alike);
  const std::string hands =
      first.first == second.first
          ? fmt::format("{}{}, {} and {}", clash.Node->Code, first.first.Count() ? " on " + first.first.ToText() : "",
                        first.second.Text(), second.second.Text())
          : fmt::format("{}, {} on {} and {} on {}", clash.Node->Code, first.second.Text(), first.first.ToText(),
                        second.second.Text(), second.first.ToText());
  return fmt::format(
      "At {} are solved as one hand, since the solution that this edit is made in was solved with "
      "SuitSymmetry on, so their locks cannot differ: lock them alike, or solve the source with "
      "SuitSymmetry off",
      hands);
}

/// An edit is solved with its source's suit symmetry, inside the source or as the whole game, which the player cannot
/// choose any more.
void RequireLocksKept(const CompoundTaskKey& edited, const CfrStaticBuilder& builder) try {
  const std::optional<LockClash> clash = FindLockClash(edited, builder);
  Preconditions::IsFalse(clash.has_value(), clash ? Describe(*clash) : "");
} catch (const PreconditionException& refusal) {
  RefuseAsInvalidRequest(refusal);
}

}  // namespace

SolverStaticDto CalculateCommand::Execute() const {
  ValidateRequestedKey(Key, Key.ToDto().Locks, Services.Settings);
  const std::shared_ptr<UserSolutionEngine> engine = Services.EngineOf(Session);
  const std::string source(kName);
  return engine->Calculate(engine->AddHistoryRecord(Key, source), source);
}

SolverStaticDto CalculateHistoryCommand::Execute() const {
  const std::shared_ptr<UserSolutionEngine> engine = Services.EngineOf(Session);
  Preconditions::IsTrue(engine->TryGetHistoryMeta(HistoryId).has_value(), HistoryId.ToString() + " was not found");
  return engine->Calculate(HistoryId, std::string(kName), {.ResumeEngine = Mode != kKeepStopped});
}

CalculateBatchApi::Result CalculateBatchCommand::Execute() const {
  const std::shared_ptr<UserSolutionEngine> engine = Services.EngineOf(Session);
  CompoundTaskKey key = TemplateKey(Input);
  const std::vector<std::string> flops = ParseFlopList(Preconditions::NotNull(Input.Flops, "flops"));
  JoinNewBatch(key, flops, Services.Clock->UtcNow());

  const std::string source(kName);
  std::vector<SolverStaticDto> solvers;
  for (const std::string& flop : flops) {
    key.Task->Flop = flop;
    ValidateRequestedKey(key, std::nullopt, Services.Settings);
    const Guid id = engine->AddHistoryRecord(key, source);
    solvers.push_back(Calculate && solvers.empty() ? engine->Calculate(id, source) : engine->Enqueue(id, source));
  }
  return {std::move(solvers)};
}

std::optional<SolverStaticDto> EditStrategyCommand::Execute() const {
  const std::optional<HistoryMeta> edited = Engine ? Engine->TryGetHistoryMeta(Input.Guid) : std::nullopt;
  if (!edited) return std::nullopt;
  RequireTree(*edited);

  const CfrStaticBuilder& builder = *edited->Data().CfrStaticBuilder;
  LockEntry::ValidateRunouts(Input.Locks, builder.Work()->Flop());
  const std::vector<LockEntry> locks = LockEntry::FromDtos(Input.Locks);
  const CompoundTaskKey key =
      EditedKey(Preconditions::NotNull(edited->Data().GeneratedKey, "GeneratedKey"), locks, builder, Input.Guid);
  if (key.SourceId) RequireSolvedSource(*edited);
  RequireLocksKept(key, builder);
  const std::string source(kName);
  const Guid id = Engine->AddHistoryRecord(
      key, source, {.SourceId = key.SourceId, .SuitSymmetry = builder.Work()->SuitSymmetry().has_value()});
  return Engine->Calculate(id, source, {.ResumeEngine = false});
}

}  // namespace quandrel
