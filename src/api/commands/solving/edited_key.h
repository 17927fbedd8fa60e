#pragma once

#include <optional>
#include <vector>

#include "domain/task/compound_task_key.h"
#include "solver/locks/strategy_lock_container.h"

namespace quandrel {

/// `key` with `locks` in place of its own, and with the roots of the subtree that must be solved again for them inside
/// the solution of the entry `source`. `key` and `builder` are that entry's.
///
/// Of the locks for one node and runouts the first counts, and an empty one takes the lock away. They keep their suits.
/// The key has no roots, and so asks for a full solve, unless the locks lie on one path and fix both ranges above the
/// subtree; only a key with roots names `source`. Raises `PreconditionException` for a lock that does not fit the tree,
/// or whose runouts its node's street has not dealt.
CompoundTaskKey EditedKey(const CompoundTaskKey& key, const std::vector<LockEntry>& locks,
                          const CfrStaticBuilder& builder, const Guid& source);

/// Two hands alike that the locks of `edited`, which `EditedKey` made, set apart under the builder's suit symmetry,
/// which solves them as one: in one entry, or in entries of one node on runouts alike. A lock that hands alike take on
/// as well, since nothing else locks them, sets nothing apart. None without symmetry.
std::optional<LockClash> FindLockClash(const CompoundTaskKey& edited, const CfrStaticBuilder& builder);

}  // namespace quandrel
