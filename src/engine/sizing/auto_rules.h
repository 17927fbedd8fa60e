#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/compound_task_key.h"

// A rule for flop bets may name "Auto", "Auto1" or "Auto2" among its sizes. Once the sizes are chosen, they follow the
// marker: "Auto(50%,125%)". The sizes are chosen for, and go to, the rule that the tree reads at a player's flop bet.
namespace quandrel {

/// Whether this is a marker that has no sizes yet.
bool IsAutoAction(std::string_view action);

bool HasAutoSizing(const SolverTask& task);
inline bool HasAutoSizing(const std::optional<SolverTask>& task) { return task && HasAutoSizing(*task); }

/// The rule whose sizes the tree offers at this player's flop bet, or null.
const RaiseRule* FindFlopBetRule(Owner player, std::span<const RaiseRule> rules);

/// Raises `PreconditionException`, naming the rule, for a marker that no sizing reads: a text that starts like a
/// marker but is none, such as "Auto3" or "Auto7(50%)"; a marker, with or without its sizes, in a rule that is not
/// about flop bets; a second marker in one rule; and one in a rule that the tree never reads at a flop bet of its
/// players.
void ValidateAutoRules(std::span<const RaiseRule> rules);

/// Splits each automatic rule that names no player into one for each player whose flop bets it gives. Raises
/// `PreconditionException` for an automatic rule that is not about flop bets.
std::vector<RaiseRule> ExpandAutoRules(std::span<const RaiseRule> rules);

/// Gives each player's flop bet rules that player's list, where there is one. Every such rule must name its player.
std::vector<RaiseRule> ReplaceFlopBetActions(std::vector<RaiseRule> rules,
                                             const Pair<std::optional<std::vector<std::string>>>& actions);

/// `actions` with `sizes` after each marker.
std::vector<std::string> ResolveMarkers(std::vector<std::string> actions, std::span<const std::string> sizes);

/// The requested key with, for each player that reads an automatic rule, that rule with the sizes after its marker
/// that the resolved key's rule for the player's flop bets adds. As it is when either lacks a task.
std::optional<CompoundTaskKey> MergeResolvedRules(std::optional<CompoundTaskKey> requested,
                                                  const std::optional<CompoundTaskKey>& resolved);

/// Whether `normalized`, a key that a solve was prepared into, is what `requested`, which has sizes to choose, became
/// once they were chosen: as a file's header names it, for a record that never learnt it. Keys with locks never are.
bool IsResolvedFrom(const CompoundTaskKey& requested, const CompoundTaskKey& normalized,
                    const QuandrelSettings& settings);

}  // namespace quandrel
