#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/compound_task_key.h"

// A rule for flop bets may name "Auto", "Auto1" or "Auto2" among its sizes. Once the sizes are chosen, they follow the
// marker: "Auto(50%,125%)".
namespace quandrel {

/// Whether this is a marker that has no sizes yet.
bool IsAutoAction(std::string_view action);

bool HasAutoSizing(const SolverTask& task);
inline bool HasAutoSizing(const std::optional<SolverTask>& task) { return task && HasAutoSizing(*task); }

/// The first rule for exactly this player's flop bets, or null.
const RaiseRule* FindFlopBetRule(Owner player, std::span<const RaiseRule> rules);

/// Raises `PreconditionException`, naming the rule, for what no sizing can resolve: a text that starts like a marker
/// but is none, such as "Auto3"; a marker in a rule that is not about flop bets; a marker behind another rule that
/// gives the same flop bets; and a rule for flop bets of either player beside a marker.
void ValidateAutoRules(std::span<const RaiseRule> rules);

/// Splits each automatic rule that names no player into one for each. Raises `PreconditionException` for an automatic
/// rule that is not about flop bets.
std::vector<RaiseRule> ExpandAutoRules(std::span<const RaiseRule> rules);

/// Gives each player's flop bet rules that player's list, where there is one. Every such rule must name its player.
std::vector<RaiseRule> ReplaceFlopBetActions(std::vector<RaiseRule> rules,
                                             const Pair<std::optional<std::vector<std::string>>>& actions);

/// `actions` with `sizes` after each marker.
std::vector<std::string> ResolveMarkers(std::vector<std::string> actions, std::span<const std::string> sizes);

/// The requested key with the sizes of the resolved one after its markers. As it is when either lacks a task.
std::optional<CompoundTaskKey> MergeResolvedRules(std::optional<CompoundTaskKey> requested,
                                                  const std::optional<CompoundTaskKey>& resolved);

/// Whether `normalized`, a key that a solve was prepared into, is what `requested`, which has sizes to choose, became
/// once they were chosen: as a file's header names it, for a record that never learnt it. Keys with locks never are.
bool IsResolvedFrom(const CompoundTaskKey& requested, const CompoundTaskKey& normalized,
                    const QuandrelSettings& settings);

}  // namespace quandrel
