#include "engine/sizing/auto_rules.h"

#include <algorithm>

namespace quandrel {
namespace {

bool IsAutoRule(const RaiseRule& rule) { return std::ranges::any_of(rule.Actions, IsAutoAction); }

bool IsFlopBetRule(const RaiseRule& rule) { return rule.Phase == Phase::Flop && rule.State == RuleState::Bet; }

/// `requested` within the scope of `resolved`, with the sizes that only the latter has after its markers.
RaiseRule MergeRule(RaiseRule requested, const RaiseRule& resolved) {
  std::vector<std::string> added;
  for (const std::string& action : resolved.Actions) {
    if (!std::ranges::count(requested.Actions, action) && !std::ranges::count(added, action)) added.push_back(action);
  }
  requested.Player = resolved.Player;
  requested.State = resolved.State;
  requested.Phase = resolved.Phase;
  requested.Actions = ResolveMarkers(std::move(requested.Actions), added);
  return requested;
}

}  // namespace

bool IsAutoAction(std::string_view action) { return action.starts_with("Auto") && action.find('(') == action.npos; }

bool HasAutoSizing(const SolverTask& task) { return std::ranges::any_of(task.Rules, IsAutoRule); }

const RaiseRule* FindFlopBetRule(Owner player, std::span<const RaiseRule> rules) {
  const auto found =
      std::ranges::find_if(rules, [&](const RaiseRule& rule) { return IsFlopBetRule(rule) && rule.Player == player; });
  return found == rules.end() ? nullptr : &*found;
}

void ValidateAutoRules(std::span<const RaiseRule> rules) {
  for (size_t index = 0; index < rules.size(); ++index) {
    const RaiseRule& rule = rules[index];
    const auto marker = std::ranges::find_if(rule.Actions, IsAutoAction);
    if (marker == rule.Actions.end() || IsFlopBetRule(rule)) continue;
    const auto named = [](const auto& part) { return part ? ToStringSafe(*part) : std::string("any"); };
    Preconditions::FailWith("rules[" + std::to_string(index) + "]", "'", *marker,
                            "' sizes only flop bets, and this rule is for state ", named(rule.State), ", street ",
                            named(rule.Phase));
  }
}

std::vector<RaiseRule> ExpandAutoRules(std::span<const RaiseRule> rules) {
  std::vector<RaiseRule> expanded;
  for (const RaiseRule& rule : rules) {
    if (IsAutoRule(rule)) {
      Preconditions::Equal(rule.Phase, Phase::Flop, "rule.Phase");
      Preconditions::Equal(rule.State, RuleState::Bet, "rule.State");
    }
    if (IsAutoRule(rule) && !rule.Player) {
      for (const Owner player : kOwners) expanded.emplace_back(rule).Player = player;
    } else {
      expanded.push_back(rule);
    }
  }
  return expanded;
}

std::vector<RaiseRule> ReplaceFlopBetActions(std::vector<RaiseRule> rules,
                                             const Pair<std::optional<std::vector<std::string>>>& actions) {
  for (RaiseRule& rule : rules) {
    if (!IsFlopBetRule(rule)) continue;
    if (!rule.Player) throw UnmatchedValueException(ToStringSafe(rule.Player));
    if (actions[*rule.Player]) rule.Actions = *actions[*rule.Player];
  }
  return rules;
}

std::vector<std::string> ResolveMarkers(std::vector<std::string> actions, std::span<const std::string> sizes) {
  for (std::string& action : actions) {
    if (IsAutoAction(action)) action += "(" + JoinToString(sizes, ",") + ")";
  }
  return actions;
}

std::optional<CompoundTaskKey> MergeResolvedRules(std::optional<CompoundTaskKey> requested,
                                                  const std::optional<CompoundTaskKey>& resolved) {
  if (!requested || !requested->Task || !resolved || !resolved->Task) return requested;
  std::vector<RaiseRule> merged;
  for (const RaiseRule& rule : requested->Task->Rules) {
    if (!IsAutoRule(rule)) {
      merged.push_back(rule);
      continue;
    }
    for (const RaiseRule& source : resolved->Task->Rules) {
      if (rule.Matches(source)) merged.push_back(MergeRule(rule, source));
    }
  }
  requested->Task->Rules = std::move(merged);
  return requested;
}

}  // namespace quandrel
