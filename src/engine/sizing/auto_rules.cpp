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

/// Whether the action is meant as a marker: it starts like one, or it has a bracket, which only a marker's sizes take.
bool IsMarkerLike(std::string_view action) {
  return action.starts_with("Auto") || action.find_first_of("()") != action.npos;
}

/// A marker alone, or followed by one bracketed list of sizes.
bool IsKnownMarker(std::string_view action) {
  const size_t open = action.find('(');
  if (open == action.npos) return SizingChooser::ForMarker(action).has_value();
  return SizingChooser::ForMarker(action.substr(0, open)) &&
         action.find_first_of("()", open + 1) == action.size() - 1 && action.back() == ')';
}

/// The players whose flop bets a rule may give.
std::vector<Owner> PlayersOf(const RaiseRule& rule) {
  return rule.Player ? std::vector{*rule.Player} : std::vector(kOwners.begin(), kOwners.end());
}

/// Raises for a marker in a rule that the tree reads at none of its players' flop bets.
void RequireRead(std::span<const RaiseRule> rules, const RaiseRule& rule, std::string_view marker,
                 const std::string& field) {
  const std::vector<Owner> players = PlayersOf(rule);
  const auto reads = [&](Owner player) { return FindFlopBetRule(player, rules) == &rule; };
  if (std::ranges::any_of(players, reads)) return;
  std::string reasons;
  std::string last;
  for (const Owner player : players) {
    const RaiseRule* read = FindFlopBetRule(player, rules);
    // With no rule before it read, the rule's own limit spends it: no raise comes before a flop bet.
    const std::string reason = read && read < &rule ? "rules[" + std::to_string(read - rules.data()) + "] comes first"
                                                    : std::string("its raise limit spends the rule");
    reasons += reason == last ? " and " : (reasons.empty() ? "" : ", ") + reason + " for the flop bets of ";
    reasons += ToStringSafe(player);
    last = reason;
  }
  Preconditions::FailWith(field, QuotedText(marker), " is never read: ", reasons);
}

/// `requested` as the rule for this player's flop bets, with the sizes that only `resolved` has after its markers.
RaiseRule MergeRule(RaiseRule requested, Owner player, const RaiseRule& resolved) {
  std::vector<std::string> added;
  for (const std::string& action : resolved.Actions) {
    if (!std::ranges::count(requested.Actions, action) && !std::ranges::count(added, action)) added.push_back(action);
  }
  requested.Player = player;
  requested.Actions = ResolveMarkers(std::move(requested.Actions), added);
  return requested;
}

}  // namespace

bool IsAutoAction(std::string_view action) { return action.starts_with("Auto") && action.find('(') == action.npos; }

bool HasAutoSizing(const SolverTask& task) { return std::ranges::any_of(task.Rules, IsAutoRule); }

const RaiseRule* FindFlopBetRule(Owner player, std::span<const RaiseRule> rules) {
  // No raise comes before a flop bet, on the street or since the flop.
  return FindAppliedRule(rules, {.Player = player, .State = RuleState::Bet, .Phase = Phase::Flop});
}

void ValidateAutoRules(std::span<const RaiseRule> rules) {
  const auto field = [&](const RaiseRule& rule) { return "rules[" + std::to_string(&rule - rules.data()) + "]"; };
  for (const RaiseRule& rule : rules) {
    for (const std::string& action : rule.Actions) {
      if (IsMarkerLike(action) && !IsKnownMarker(action))
        Preconditions::FailWith(field(rule), QuotedText(action), " is no automatic size: write Auto, Auto1 or Auto2");
    }
    const auto marker = std::ranges::find_if(rule.Actions, IsMarkerLike);
    if (marker == rule.Actions.end()) continue;
    if (!IsFlopBetRule(rule)) {
      const auto named = [](const auto& part) { return part ? ToStringSafe(*part) : std::string("any"); };
      Preconditions::FailWith(field(rule), QuotedText(*marker), " sizes only flop bets, and this rule is for state ",
                              named(rule.State), ", street ", named(rule.Phase));
    }
    const auto first = std::ranges::find_if(rule.Actions, IsAutoAction);
    if (first == rule.Actions.end()) continue;
    const auto second = std::find_if(first + 1, rule.Actions.end(), IsAutoAction);
    if (second != rule.Actions.end())
      Preconditions::FailWith(field(rule), QuotedText(*second), " follows ", QuotedText(*first),
                              ": a rule has one automatic size at most");
    RequireRead(rules, rule, *first, field(rule));
  }
}

std::vector<RaiseRule> ExpandAutoRules(std::span<const RaiseRule> rules) {
  std::vector<RaiseRule> expanded;
  for (const RaiseRule& rule : rules) {
    if (IsAutoRule(rule)) {
      Preconditions::Equal(rule.Phase, Phase::Flop, "rule.Phase");
      Preconditions::Equal(rule.State, RuleState::Bet, "rule.State");
    }
    if (!IsAutoRule(rule) || rule.Player) {
      expanded.push_back(rule);
      continue;
    }
    // A copy for a player whose flop bets another rule gives would never be read, and keep its marker.
    for (const Owner player : kOwners) {
      if (FindFlopBetRule(player, rules) == &rule) expanded.emplace_back(rule).Player = player;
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
  const std::vector<RaiseRule>& asked = requested->Task->Rules;
  std::vector<RaiseRule> merged;
  for (const RaiseRule& rule : asked) {
    if (!IsAutoRule(rule)) {
      merged.push_back(rule);
      continue;
    }
    for (const Owner player : kOwners) {
      if (FindFlopBetRule(player, asked) != &rule) continue;
      if (const RaiseRule* source = FindFlopBetRule(player, resolved->Task->Rules))
        merged.push_back(MergeRule(rule, player, *source));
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
  // normalized ones. A file names its sizes alone, so one of another solve with the same sizes is told apart only
  // where its sizes are none that the marker might have chosen.
  SolverTask sized = *MergeResolvedRules(requested, normalized)->Task;
  const std::vector<std::string> candidates = CandidateSizes();
  for (RaiseRule& rule : sized.Rules) {
    std::vector<std::string> actions;
    for (const std::string& action : rule.Actions) {
      const size_t open = action.find('(');
      if (!action.starts_with("Auto") || open == std::string::npos || !action.ends_with(')')) {
        actions.push_back(action);
        continue;
      }
      const size_t first = actions.size();
      for (const auto part :
           std::views::split(std::string_view(action).substr(open + 1, action.size() - open - 2), ',')) {
        if (!part.empty()) actions.emplace_back(part.begin(), part.end());
      }
      const std::span<const std::string> chosen = std::span(actions).subspan(first);
      const std::optional<SizingChooser> chooser = SizingChooser::ForMarker(std::string_view(action).substr(0, open));
      const auto is_candidate = [&](const std::string& size) { return std::ranges::count(candidates, size) > 0; };
      if (!chooser || std::ssize(chosen) > chooser->MostSizes() || !std::ranges::all_of(chosen, is_candidate)) {
        return false;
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
