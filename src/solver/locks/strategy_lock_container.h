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

/// Two hands alike that the locks of a solve under suit symmetry set apart, so that the solve, which plays them as one,
/// cannot keep both locks. Each is a hand on the runouts of the node's street.
struct LockClash {
  const StructureMeta* Node = nullptr;
  std::pair<Runouts, Pocket> Locked, Alike;
};

/// The locks of a solve. It is immutable and small: a street's locked rows are made only while they are applied.
///
/// On each runout a node takes the last of its entries that covers that runout, which replaces the earlier ones there,
/// even if it names no pocket. That entry locks a hand on the runout to the first range that has it, or else to its
/// category. Under suit symmetry a street stands for a class of runouts and each of its pockets for a hand on each of
/// them, and the pocket plays the lock of every one of those hands: where they are locked differently, the hand of the
/// later entry wins, and of one entry the first in the order of runouts and then of pockets. Only the pockets whose
/// hands alike are all free stay free.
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

  /// The rows that a solve plays at a decision on a street of these runouts, in that street's pockets, NaN where a
  /// pocket is free; none where no pocket is locked. Entries that differ only in their spelling, their order or the
  /// suits of a class fix the same rows.
  std::optional<Strategy> LockedRowsAt(const StructureMeta& node, Runouts runouts,
                                       const CfrStaticBuilder& builder) const;

  /// The first two hands alike that these locks set apart under the builder's suit symmetry, which a solve under it
  /// therefore cannot both keep. `locator` holds every runout of the builder's flop. None without symmetry.
  std::optional<LockClash> FindClash(const CfrStaticBuilder& builder, const RunoutsLocator& locator) const;

  std::string ToString() const;

 private:
  /// What a solve plays for a node's locks on a street, and the first hands alike there that they set apart.
  struct Played {
    Strategy Rows;
    std::optional<LockClash> Clash;
  };

  StrategyLockContainer(const CfrStaticBuilder& builder, std::vector<LockEntry> entries);

  /// None where no entry covers any runout that the street stands for.
  std::optional<Played> Play(const StructureMeta& node, const std::vector<StrategyLock>& locks,
                             const Street& street) const;

  /// The same for a node, on the runouts of a street of its phase.
  std::optional<Played> Play(const StructureMeta& node, Runouts runouts, const CfrStaticBuilder& builder) const;

  int64_t CountLocks() const;

  std::vector<LockEntry> entries_;
  std::vector<SuitMapper> symmetries_;                              ///< The identity is among them.
  PhaseContainer<std::map<int, std::vector<StrategyLock>>> locks_;  ///< By node, in entry order.
};

}  // namespace quandrel
