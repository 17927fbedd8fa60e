/*
 * Turns a solver, or a clarification with the recipe of its static data, into the key of a
 * solution, and builds a new solver from the same pair. Locks travel as plain entry lists, and are
 * normalized against the tree only when a key or the normalized list is asked for.
 */
#include "solver/key_builder.h"

#include "domain/task/dto_mapping.h"
#include "solver/cfr_solver.h"
#include "solver/locks/lock_entries.h"
#include "solver/locks/strategy_lock_container.h"

namespace quandrel {

KeyBuilder KeyBuilder::For(const CfrSolver& solver) {
  const CfrStatic& cfr_static = *solver.Static();
  KeyBuilder builder{cfr_static.GetBuilder(), SolverClarification::CreateForTarget(cfr_static.Work(), std::nullopt)};
  // Progress is read without waiting for a step, and null locks become an empty list.
  builder.AddLocks(solver.GetProgress().Locks.get());
  return builder;
}

CompoundTaskKey KeyBuilder::ToCompoundTaskKey() const try {
  // One reading, so that a key never has the locks of one request and the target of the next.
  const auto current = SolverClarification::CreateForTarget(Clarification->Work(), std::nullopt);
  current->Assign(*Clarification);
  // A pure solve leaves `Pure` out of its key; only an impure one writes false.
  return {.Task = ToSolverTask(CfrStaticBuilder->Work()->ToDto()),
          .Locks = quandrel::NormalizeLocks(current->Locks(), CfrStaticBuilder->Tree()),
          .TargetExploitability = current->TargetExploitabilityText(),
          .Pure = current->Pure() ? std::nullopt : std::optional(false),
          .SourceId = current->SourceId()};
} catch (Failure& failure) {
  if (IsFault(std::current_exception())) failure.WithData(Clarification->ToString(), "Clarification");
  throw;
}

std::shared_ptr<CfrSolver> KeyBuilder::CreateSolver(const ControlToken& control) const {
  std::shared_ptr<CfrSolver> solver = CfrSolver::Create(CfrStaticBuilder, control);
  solver->ApplyLocks(Clarification->Locks());
  return solver;
}

// Const, yet it changes the clarification, which copies of this builder share.
void KeyBuilder::AddLocks(const StrategyLockContainer* locks) const {
  Clarification->SetLocks(locks ? locks->LocksEntries() : std::vector<LockEntry>{});
}

std::vector<LockEntry> KeyBuilder::NormalizeLocks() const {
  return quandrel::NormalizeLocks(Clarification->Locks(), CfrStaticBuilder->Tree());
}

}  // namespace quandrel
