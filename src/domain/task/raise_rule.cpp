/*
 * Compares the scopes of raise rules and picks the one that applies to a decision.
 * `FindAppliedRule` turns the spot into a rule with a full scope, so that `Matches` can test each
 * candidate in list order, which makes the order a priority.
 */
#include "domain/task/raise_rule.h"

#include <algorithm>

namespace quandrel {

bool RaiseRule::Matches(const RaiseRule& other) const {
  const auto covers = [](auto mine, auto theirs) { return !mine || mine == theirs; };
  return covers(Player, other.Player) && covers(State, other.State) && covers(Phase, other.Phase);
}

bool RaiseRule::Overlaps(const RaiseRule& other) const {
  const auto meet = [](auto mine, auto theirs) { return !mine || !theirs || mine == theirs; };
  return meet(Player, other.Player) && meet(State, other.State) && meet(Phase, other.Phase);
}

const RaiseRule* FindAppliedRule(std::span<const RaiseRule> rules, const RuleSpot& spot) {
  const RaiseRule scope{.Player = spot.Player, .State = spot.State, .Phase = spot.Phase};
  // A limit of 2 admits a rule after 0 or 1 raises and drops it from the second on; the search
  // then goes on to later rules.
  const auto spent = [](std::optional<int> limit, int raises) { return limit && raises >= *limit; };
  const auto found = std::ranges::find_if(rules, [&](const RaiseRule& rule) {
    return rule.Matches(scope) && !spent(rule.RaiseNestingLimit, spot.StreetRaises) &&
           !spent(rule.RaiseGlobalNestingLimit, spot.HandRaises);
  });
  return found == rules.end() ? nullptr : &*found;
}

std::string RaiseRule::ToString() const {
  ToStringHelper text("RaiseRule");
  ForEachMember(*this, [&](std::string_view, const auto& member) { text.Add(member); });
  return text.ToString();
}

}  // namespace quandrel
