#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "domain/json/dto.h"
#include "domain/json/nullable_list.h"
#include "utilities/owner.h"
#include "utilities/phase.h"

namespace quandrel {

using RulePlayer = Owner;

enum class RuleState { Bet, Raise };
BOOST_DESCRIBE_ENUM(RuleState, Bet, Raise)

/// The sizes that the tree offers within a scope of player, state and phase. An absent part of the scope means "any".
struct RaiseRule {
  std::optional<RulePlayer> Player;
  std::optional<RuleState> State;
  std::optional<quandrel::Phase> Phase;
  std::optional<int> RaiseNestingLimit;
  std::optional<int> RaiseGlobalNestingLimit;
  std::vector<std::string> Actions;  ///< In the tree builder's notation, such as "60%".

  /// Whether this scope covers all of the other's.
  bool Matches(const RaiseRule& other) const;

  /// Whether the two scopes have a spot in common.
  bool Overlaps(const RaiseRule& other) const;

  std::string ToString() const;

  bool operator==(const RaiseRule&) const = default;
  BOOST_DESCRIBE_CLASS(RaiseRule, (), (Player, State, Phase, RaiseNestingLimit, RaiseGlobalNestingLimit, Actions), (),
                       ())
};

/// A decision as the rules see it.
struct RuleSpot {
  RulePlayer Player = Owner::OOP;
  RuleState State = RuleState::Bet;
  quandrel::Phase Phase = Phase::Flop;
  int StreetRaises = 0;  ///< Before the decision. A street's first bet is no raise.
  int HandRaises = 0;    ///< Before the decision, since the flop.
};

/// The rule whose sizes the tree offers at `spot`: the first whose scope covers it and that is not spent. Null for
/// none.
const RaiseRule* FindAppliedRule(std::span<const RaiseRule> rules, const RuleSpot& spot);

/// The JSON form of `RaiseRule`, with the scope in names.
struct RaiseRuleDto {
  std::optional<std::string> Player;
  std::optional<std::string> State;
  std::optional<std::string> Phase;
  std::optional<int> RaiseNestingLimit;
  std::optional<int> RaiseGlobalNestingLimit;
  NullableList<std::string> Actions;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const RaiseRuleDto&) const = default;
  BOOST_DESCRIBE_CLASS(RaiseRuleDto, (), (Player, State, Phase, RaiseNestingLimit, RaiseGlobalNestingLimit, Actions),
                       (), ())
};

}  // namespace quandrel
