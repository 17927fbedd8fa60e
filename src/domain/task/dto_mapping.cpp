/*
 * Converts a solver task and its nested rules and tree modifications between JSON records and the
 * model. On the way in, `ToSolverTask` fills one builder from the record, and the builder makes
 * the task in the mode that the caller asks for. Nested records go through the converters below or
 * through their own member functions, and an absent one stays absent. On the way out, the defaults
 * filled in while reading are written as plain values, except for empty lists and a zero version,
 * which become absent again.
 */
#include "domain/task/dto_mapping.h"

#include "domain/task/optional_members.h"
#include "domain/task/solver_task_builder.h"

namespace quandrel {
namespace {

// The array wins when both forms are given. A single stack stands for both players, so 100 becomes
// {100, 100}. With no array, a single stack that is absent or 0 leaves the result absent, and the
// builder then treats the stacks as missing.
std::optional<std::vector<double>> StacksOf(const SolverTaskDto& dto) {
  if (dto.StacksArray || dto.Stacks.value_or(0) == 0) return dto.StacksArray;
  return std::vector{*dto.Stacks, *dto.Stacks};
}

}  // namespace

// Lists that are absent arrive as empty ones, and a null item fails under the JSON name passed
// beside the list, so these names should stay equal to the record's keys.
SolverTask ToSolverTask(const SolverTaskDto& dto, TaskConversion conversion) {
  const SolverTask::Builder builder{
      .Stacks = StacksOf(dto),
      .Flop = dto.Flop,
      .Rules = FromNullableList(dto.Rules, "rules", ToRaiseRule),
      .ExtraAllinPotForBetThreshold = dto.ExtraAllinPotForBetThreshold,
      .NoDonkAfterCall = dto.NoDonkAfterCall.value_or(false),
      .Lines = FromNullableList(dto.Lines, "lines"),
      .Modifications = FromNullableList(dto.Modifications, "modifications", ToTreeModification),
      .PushFoldLimit = dto.PushFoldLimit,
      .AllinThreshold = dto.AllinThreshold,
      .RaiseAllinThreshold = dto.RaiseAllinThreshold,
      .BetAllinThreshold = dto.BetAllinThreshold,
      .BetsRounding = dto.BetsRounding,
      .PreflopBet = dto.PreflopBet,
      .DeadPot = dto.DeadPot.value_or(0),
      .IPRange = dto.IPRange,
      .OOPRange = dto.OOPRange,
      .Payouts = ConvertIfPresent(dto.Payouts, &PayoutsDto::ToPayouts),
      .Rake = ConvertIfPresent(dto.Rake, &RakeDto::ToRake),
      .Roots = ConvertIfPresent(dto.Roots, &RootsDto::ToRoots),
      .Control = ConvertIfPresent(dto.Control, &SolverControlDto::ToControl),
      .EffectivePrizePool = dto.EffectivePrizePool,
      .Version = dto.Version.value_or(0)};
  // Missing members are dealt with only here: up to this point the absent stacks and preflop bet
  // are simply passed on as absent.
  return conversion == TaskConversion::Strict ? builder.Build() : builder.BuildSample();
}

// Writes the stacks as an array, IP first, even when the task was read from a single number: 100
// comes back as [100, 100]. `StacksOf` prefers the array, so the stacks read back alike. Version 0
// is left out because reading turns an absent version into 0.
SolverTaskDto ToSolverTaskDto(const SolverTask& task) {
  return {.StacksArray = std::vector{task.Stacks.IP, task.Stacks.OOP},
          .Flop = task.Flop,
          .Rules = ToNullableList(task.Rules, ToRaiseRuleDto),
          .ExtraAllinPotForBetThreshold = task.ExtraAllinPotForBetThreshold,
          .NoDonkAfterCall = task.NoDonkAfterCall,
          .Lines = ToNullableList(task.Lines),
          .Modifications = ToNullableList(task.Modifications, ToTreeModificationDto),
          .PushFoldLimit = task.PushFoldLimit,
          .AllinThreshold = task.AllinThreshold,
          .RaiseAllinThreshold = task.RaiseAllinThreshold,
          .BetAllinThreshold = task.BetAllinThreshold,
          .BetsRounding = task.BetsRounding,
          .PreflopBet = task.PreflopBet,
          .DeadPot = task.DeadPot,
          .IPRange = task.IPRange,
          .OOPRange = task.OOPRange,
          .Payouts = ConvertIfPresent(task.Payouts, PayoutsDto::FromPayouts),
          .Rake = ConvertIfPresent(task.Rake, RakeDto::FromRake),
          .Roots = ConvertIfPresent(task.Roots, RootsDto::FromRoots),
          .Control = ConvertIfPresent(task.Control, SolverControlDto::FromControl),
          .EffectivePrizePool = task.EffectivePrizePool,
          .Version = task.Version == 0 ? std::nullopt : std::optional(task.Version)};
}

RaiseRule ToRaiseRule(const RaiseRuleDto& dto) {
  // Only a missing list is refused here. An empty list passes, and a null inside the list fails
  // later in `FromNullableList`.
  if (!dto.Actions) throw ArgumentException("A rule's actions are missing: items");
  return {.Player = EnumNameMap<RulePlayer>::TryParse(dto.Player),
          .State = EnumNameMap<RuleState>::TryParse(dto.State),
          .Phase = EnumNameMap<Phase>::TryParse(dto.Phase),
          .RaiseNestingLimit = dto.RaiseNestingLimit,
          .RaiseGlobalNestingLimit = dto.RaiseGlobalNestingLimit,
          .Actions = FromNullableList(dto.Actions, "actions")};
}

// A player, state or phase that the rule leaves open is written as absent, so it still means "any"
// when read back.
RaiseRuleDto ToRaiseRuleDto(const RaiseRule& rule) {
  RaiseRuleDto dto{.Player = ConvertIfPresent(rule.Player, ToStringSafe<RulePlayer>),
                   .State = ConvertIfPresent(rule.State, ToStringSafe<RuleState>),
                   .Phase = ConvertIfPresent(rule.Phase, ToStringSafe<Phase>),
                   .RaiseNestingLimit = rule.RaiseNestingLimit,
                   .RaiseGlobalNestingLimit = rule.RaiseGlobalNestingLimit};
  dto.Actions.emplace(rule.Actions.begin(), rule.Actions.end());  // Present even when empty, or it would not read back.
  return dto;
}

TreeModification ToTreeModification(const TreeModificationDto& dto) {
  return {.Operation = EnumNameMap<ModificationOperation>::TryParse(dto.Operation).value_or(ModificationOperation::Add),
          .Action = dto.Action,
          .NodeId = dto.NodeId};
}

// The operation is written even when it is `Add`, although `ToTreeModification` would read an
// absent one the same way.
TreeModificationDto ToTreeModificationDto(const TreeModification& modification) {
  return {
      .Operation = ToStringSafe(modification.Operation), .NodeId = modification.NodeId, .Action = modification.Action};
}

}  // namespace quandrel
