#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calculator/strategy_container.h"
#include "solver/locks/strategy_lock.h"
#include "static/street/runouts_locator.h"

namespace quandrel {

/// A hand that the locks of a solve under suit symmetry play otherwise than they lock it exactly, and another that the
/// solve plays as one with it there. Each is a hand on the runouts of the node's street.
struct LockClash {
  const StructureMeta* Node = nullptr;
  std::pair<Runouts, Pocket> Locked, Alike;
};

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

  /// The first place where `solved`, the locks that a solve under the builder's suit symmetry is given, does not play a
  /// hand as these locks fix it exactly, as a solve without symmetry would. A hand that these leave free may take the
  /// lock of a hand alike. `locator` holds every runout of the builder's flop. None without symmetry.
  std::optional<LockClash> FindClash(const StrategyLockContainer* solved, const CfrStaticBuilder& builder,
                                     const RunoutsLocator& locator) const;

  std::string ToString() const;

 private:
  StrategyLockContainer(const CfrStaticBuilder& builder, std::vector<LockEntry> entries);

  /// The one of a node's locks that holds on these runouts, or on any that `symmetries` turn them into, or null.
  static const StrategyLock* FindLock(const std::vector<StrategyLock>& locks, Runouts runouts,
                                      std::span<const SuitMapper> symmetries);

  /// The same for a node, on the runouts of a street of its phase.
  const StrategyLock* FindLock(const StructureMeta& node, Runouts runouts) const;

  std::optional<LockClash> FindClashAt(const StructureMeta& node, const std::vector<StrategyLock>& locks,
                                       Runouts runouts, const StrategyLockContainer* solved,
                                       const CfrStaticBuilder& builder) const;

  int64_t CountLocks() const;

  std::vector<LockEntry> entries_;
  std::vector<SuitMapper> symmetries_;                              ///< The identity is among them.
  PhaseContainer<std::map<int, std::vector<StrategyLock>>> locks_;  ///< By node, in entry order.
};

}  // namespace quandrel
