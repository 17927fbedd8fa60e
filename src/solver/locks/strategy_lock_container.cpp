#include "solver/locks/strategy_lock_container.h"

#include <algorithm>

#include "solver/locks/lock_entries.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {

std::shared_ptr<const StrategyLockContainer> StrategyLockContainer::FromEntries(const CfrStaticBuilder& builder,
                                                                                std::vector<LockEntry> entries) {
  std::shared_ptr<const StrategyLockContainer> container(new StrategyLockContainer(builder, std::move(entries)));
  return container->CountLocks() > 0 ? container : nullptr;
}

StrategyLockContainer::StrategyLockContainer(const CfrStaticBuilder& builder, std::vector<LockEntry> entries)
    : entries_(std::move(entries)) {
  for (const SuitMapper mapper : SuitMapper::All) {
    if (builder.StreetLocatorLite->RunoutsLocator().IsSymmetry(mapper)) symmetries_.push_back(mapper);
  }
  for (const LockEntry& entry : entries_) {
    const StructureMeta& node = ValidateLock(entry, builder.Tree()).Meta;
    if (!node.Owner || entry.RunoutsFilter.ToRunouts(node.Phase, builder.Work()->Flop()).empty()) continue;
    locks_[node.Phase][node.Index].emplace_back(entry, node);
  }
}

void StrategyLockContainer::ApplyTo(StrategyContainer& strategies, const ControlToken& token) const {
  const std::span<const Street> streets = strategies.Static()->Streets().Streets();
  strategies.Static()->Work()->Runner()->ForkJoin(streets.size(), [&](size_t index) {
    token.ThrowIfCancellationRequested();
    ApplyTo(strategies, streets[index]);
  });
}

void StrategyLockContainer::ApplyTo(StrategyContainer& strategies, const Street& street) const {
  const auto covers = [&](const StrategyLock& lock) { return lock.Covers(street.Runouts, symmetries_); };
  for (const auto& [node, locks] : locks_[street.Phase()]) {
    StrategyStreetContainer* set = strategies.GetStrategy(street, strategies.Static()->Tree()[node].Meta.Owner.value());
    const auto last = std::find_if(locks.rbegin(), locks.rend(), covers);
    if (set && last != locks.rend() && last->IsReadable()) set->ApplyLock(node, last->ToStrategy(street, symmetries_));
  }
}

int64_t StrategyLockContainer::CountLocks() const {
  int64_t count = 0;
  for (const auto& by_node : locks_.Values) {
    for (const auto& [node, locks] : by_node) count += std::ranges::count_if(locks, &StrategyLock::IsReadable);
  }
  return count;
}

std::string StrategyLockContainer::ToString() const {
  return ToStringHelper("StrategyLockContainer")
      .AddNamed("StrategyLocks", CountLocks())
      .AddNamed("LocksEntries", entries_.size())
      .ToString();
}

}  // namespace quandrel
