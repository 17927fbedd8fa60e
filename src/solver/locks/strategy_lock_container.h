#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calculator/strategy_container.h"
#include "solver/locks/strategy_lock.h"

namespace quandrel {

/// The locks of a solve. It is immutable and small: a street's locked rows are made only while they are applied.
///
/// On each street a node takes the last of its entries that covers the street, or, under suit symmetry, any runout that
/// the street stands for. That entry replaces the earlier ones there, even if it names no pocket.
class StrategyLockContainer {
 public:
  /// Null when no entry locks anything. Raises `PreconditionException` for an entry that `ValidateLock` refuses.
  static std::shared_ptr<const StrategyLockContainer> FromEntries(const CfrStaticBuilder& builder,
                                                                  std::vector<LockEntry> entries);

  /// All the entries that it was made from.
  const std::vector<LockEntry>& LocksEntries() const { return entries_; }

  /// Whether the filter lets through these runouts or any that they stand for.
  bool Covers(RunoutsFilter filter, Runouts runouts) const;

  /// Locks every street that `strategies` has, in parallel. They must be of the builder's tree. Other nodes keep their
  /// lock state, so call `ClearLocks` first to replace earlier locks.
  void ApplyTo(StrategyContainer& strategies, const ControlToken& token = {}) const;

  /// Locks one street, if `strategies` has it.
  void ApplyTo(StrategyContainer& strategies, const Street& street) const;

  /// Whether every pocket that comes to a choice on the way to `node` is locked there. `runouts` is the representative
  /// of its class, with the cards of the node's street, and `builder` is the one that the container was made with.
  bool FixesRangesAt(const StructureNode& node, Runouts runouts, const CfrStaticBuilder& builder) const;

  /// The rows that it fixes at a decision on a street of these runouts, in that street's pockets; none where no entry
  /// holds. Entries that differ only in their spelling, their order or the suits of a class fix the same rows.
  std::optional<Strategy> LockedRowsAt(const StructureMeta& node, Runouts runouts,
                                       const CfrStaticBuilder& builder) const;

  std::string ToString() const;

 private:
  StrategyLockContainer(const CfrStaticBuilder& builder, std::vector<LockEntry> entries);

  /// The one of a node's locks that holds on these runouts, or null.
  const StrategyLock* FindLock(const std::vector<StrategyLock>& locks, Runouts runouts) const;

  /// The same for a node, on the runouts of a street of its phase.
  const StrategyLock* FindLock(const StructureMeta& node, Runouts runouts) const;

  int64_t CountLocks() const;

  std::vector<LockEntry> entries_;
  std::vector<SuitMapper> symmetries_;                              ///< The identity is among them.
  PhaseContainer<std::map<int, std::vector<StrategyLock>>> locks_;  ///< By node, in entry order.
};

}  // namespace quandrel
