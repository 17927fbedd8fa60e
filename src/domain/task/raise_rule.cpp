#include "domain/task/raise_rule.h"

namespace quandrel {

bool RaiseRule::Matches(const RaiseRule& other) const {
  const auto covers = [](auto mine, auto theirs) { return !mine || mine == theirs; };
  return covers(Player, other.Player) && covers(State, other.State) && covers(Phase, other.Phase);
}

bool RaiseRule::Overlaps(const RaiseRule& other) const {
  const auto meet = [](auto mine, auto theirs) { return !mine || !theirs || mine == theirs; };
  return meet(Player, other.Player) && meet(State, other.State) && meet(Phase, other.Phase);
}

std::string RaiseRule::ToString() const {
  ToStringHelper text("RaiseRule");
  ForEachMember(*this, [&](std::string_view, const auto& member) { text.Add(member); });
  return text.ToString();
}

}  // namespace quandrel
