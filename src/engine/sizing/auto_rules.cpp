#include "engine/sizing/auto_rules.h"

#include <algorithm>
#include <ranges>
#include <string_view>

#include "domain/json/json.h"
#include "domain/task/dto_mapping.h"
#include "engine/sizing/sizing_chooser.h"
#include "static/work/solver_work.h"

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
  const auto field = [&](const RaiseRule& rule) { return "rules[" + std::to_string(&rule - rules.data()) + "]"; };
  for (const RaiseRule& rule : rules) {
    const auto marker = std::ranges::find_if(rule.Actions, IsAutoAction);
    if (marker == rule.Actions.end()) continue;
    for (const std::string& action : rule.Actions) {
      if (IsAutoAction(action) && !SizingChooser::ForMarker(action))
        Preconditions::FailWith(field(rule), QuotedText(action), " is no automatic size: write Auto, Auto1 or Auto2");
    }
    if (IsFlopBetRule(rule)) continue;
    const auto named = [](const auto& part) { return part ? ToStringSafe(*part) : std::string("any"); };
    Preconditions::FailWith(field(rule), QuotedText(*marker), " sizes only flop bets, and this rule is for state ",
                            named(rule.State), ", street ", named(rule.Phase));
  }
  if (!std::ranges::any_of(rules, IsAutoRule)) return;

  // A player's sizes are chosen for the first rule of that player's flop bets once markers are split by player. The
  // tree takes the first rule whose scope covers a bet: if that is another, the chosen sizes would go unused.
  for (const Owner player : kOwners) {
    const auto sized = std::ranges::find_if(rules, [&](const RaiseRule& rule) {
      return IsFlopBetRule(rule) && (rule.Player ? rule.Player == player : IsAutoRule(rule));
    });
    if (sized == rules.end() || !IsAutoRule(*sized)) continue;
    const RaiseRule bets{.Player = player, .State = RuleState::Bet, .Phase = Phase::Flop};
    // A flop's bet comes before any raise of the street or of the hand, so a limit of 0 spends a rule for it.
    const auto spent = [](const std::optional<int>& limit) { return limit && *limit <= 0; };
    const auto read = std::ranges::find_if(rules, [&](const RaiseRule& rule) {
      return rule.Matches(bets) && !spent(rule.RaiseNestingLimit) && !spent(rule.RaiseGlobalNestingLimit);
    });
    if (read == rules.end() || &*read == &*sized) continue;
    Preconditions::FailWith(field(*sized), QuotedText(*std::ranges::find_if(sized->Actions, IsAutoAction)),
                            " is never read: ", field(*read), " comes first for the flop bets of ", player);
  }
  // Sizes chosen for a player go to each rule of that player's flop bets, which must therefore name one.
  for (const RaiseRule& rule : rules) {
    if (IsFlopBetRule(rule) && !rule.Player && !IsAutoRule(rule))
      Preconditions::FailWith(field(rule), "beside an automatic size, a rule for flop bets must name its player");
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

bool IsResolvedFrom(const CompoundTaskKey& requested, const CompoundTaskKey& normalized,
                    const QuandrelSettings& settings) {
  if (!HasAutoSizing(requested.Task) || !normalized.Task || !requested.HasNoLocks() || !normalized.HasNoLocks()) {
    return false;
  }
  // The requested rules with the chosen sizes in the place of their markers, in no particular order, as are the
  // normalized ones.
  SolverTask sized = *MergeResolvedRules(requested, normalized)->Task;
  for (RaiseRule& rule : sized.Rules) {
    std::vector<std::string> actions;
    for (const std::string& action : rule.Actions) {
      const size_t open = action.find('(');
      if (!action.starts_with("Auto") || open == std::string::npos || !action.ends_with(')')) {
        actions.push_back(action);
        continue;
      }
      for (const auto part :
           std::views::split(std::string_view(action).substr(open + 1, action.size() - open - 2), ',')) {
        if (!part.empty()) actions.emplace_back(part.begin(), part.end());
      }
    }
    rule.Actions = std::move(actions);
  }
  SolverTask resolved = *normalized.Task;
  try {
    // As the preparation writes a task: its flop, ranges and sizes in their normal forms.
    sized = ToSolverTask(SolverWork::CreateDefault(std::move(sized), std::nullopt, settings)->ToDto());
  } catch (...) {
    if (!IsFault(std::current_exception())) throw;
    return false;
  }
  for (SolverTask* task : {&sized, &resolved}) {
    for (RaiseRule& rule : task->Rules) std::ranges::sort(rule.Actions);
  }
  return sized == resolved && requested.TargetExploitability == normalized.TargetExploitability &&
         requested.Pure.value_or(true) == normalized.Pure.value_or(true);
}

}  // namespace quandrel
