#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "domain/task/lock_entry.h"
#include "static/street/runouts_locator.h"
#include "static/tree/structure_tree.h"

namespace quandrel {

/// The entry's node. Raises `PreconditionException` if the tree has none, or if a strategy is absent, is longer than
/// the decision has actions, or holds a number that is negative or not finite.
const StructureNode& ValidateLock(const LockEntry& entry, const StructureTree& tree);

/// Raises `PreconditionException`, naming the lock, if its runouts fix a card that its node's street has not dealt,
/// so that it would lock nothing. An entry for a node that the tree lacks passes.
void ValidateLockStreet(const LockEntry& entry, const StructureTree& tree);

/// The form of a list of locks that goes into a solve's key: node by node from the root down, without the entries that
/// a later one replaces and the empty ones that unlock nothing. Every entry is validated.
std::vector<LockEntry> NormalizeLocks(std::span<const LockEntry> entries, const StructureTree& tree);

/// The same lock in the suits that are solved: its runouts become their class's representative, and its pockets change
/// suits with them. An entry that leaves the turn open stays as it is.
LockEntry LocateLock(const LockEntry& entry, const RunoutsLocator& locator);

/// Whether a key of an entry's pockets names a hand category or a group of them. Any other key is a range text.
bool IsCategoryKey(std::string_view key);

/// The pockets of a range key; none if it does not parse.
std::optional<std::vector<Pocket>> ParseRangeKey(std::string_view key);

}  // namespace quandrel
