/*
 * Checks a JSON task for contradictions and fills its gaps from another task. `MergeWith` works on
 * a copy, fills the members that both kinds of game share, then lets the task's own payouts decide
 * which helper settles rounding, rake and prize pool.
 */
#include "domain/task/solver_task_dto.h"

#include "domain/task/optional_members.h"
#include "domain/task/task_multiline.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

void MergeCashGame(SolverTaskDto& task, const SolverTaskDto& other) {
  FillGap(task.BetsRounding, other.BetsRounding);
  FillGap(task.Rake, other.Rake);
  // Drops even the task's own pool, since there are no payouts to go with it.
  task.EffectivePrizePool.reset();
}

void MergeTournament(SolverTaskDto& task, const SolverTaskDto& other, std::optional<double> bounty_per_player) {
  // Overrides an own false, because `Validate` demands rounding wherever there are payouts.
  task.BetsRounding = true;
  task.Rake.reset();
  FillGap(task.EffectivePrizePool, other.EffectivePrizePool);
  // Dereferences `task.Payouts`, so the caller must have checked that it is present.
  if (other.Payouts) task.Payouts = task.Payouts->MergeWith(*other.Payouts, bounty_per_player);
  // Tested after the merge, as the other task may have supplied the prizes.
  if (task.Payouts->IsEmpty()) task.Payouts.reset();
}

}  // namespace

void SolverTaskDto::Validate() const {
  // An absent flag fails as well, not just false.
  Preconditions::IsTrue(!Payouts || BetsRounding == true, "Payouts is null || BetsRounding is true");
  if (Roots && Roots->InputId && Roots->OutputId) {
    Preconditions::IsTrue(Roots->OutputId->find(*Roots->InputId) != std::string::npos, "outputId.Contains(inputId)");
  }
  if (Payouts) Payouts->Validate();
}

SolverTaskDto SolverTaskDto::MergeWith(const SolverTaskDto& other, std::optional<double> bounty_per_player) const {
  SolverTaskDto merged = *this;
  FillGap(merged.IPRange, other.IPRange);
  FillGap(merged.OOPRange, other.OOPRange);
  FillGap(merged.ExtraAllinPotForBetThreshold, other.ExtraAllinPotForBetThreshold);
  FillGap(merged.RaiseAllinThreshold, other.RaiseAllinThreshold);
  FillGap(merged.BetAllinThreshold, other.BetAllinThreshold);
  FillGap(merged.NoDonkAfterCall, other.NoDonkAfterCall);
  FillGap(merged.PushFoldLimit, other.PushFoldLimit);
  FillGap(merged.AllinThreshold, other.AllinThreshold);
  FillGap(merged.Version, other.Version);
  // Rules are taken over as a whole list, never mixed, and an empty list counts as absent.
  if (!Rules || Rules->empty()) merged.Rules = other.Rules;
  Payouts ? MergeTournament(merged, other, bounty_per_player) : MergeCashGame(merged, other);
  return merged;
}

std::string SolverTaskDto::ToStringMultilined(std::string_view indent) const {
  MultilineHelper text("SolverTaskDto", indent);
  AppendMemberLine(text, Stacks, "Stacks");
  text.Append(StacksArray, "StacksArray");
  return FinishTaskBlock(text, *this, Rules, false);
}

}  // namespace quandrel
