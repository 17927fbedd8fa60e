#include "solver/locks/strategy_lock_container.h"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "cards/pocket_set.h"
#include "solver/locks/lock_entries.h"
#include "static/street/street_locator_lite.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

/// A street with its pocket lists and nothing else, which is all that a lock reads.
Street BareStreet(Runouts runouts, const CfrStaticBuilder& builder) {
  return {.Runouts = runouts,
          .Meta = std::make_shared<StreetMeta>(StreetMeta{.Lite = builder.StreetLocatorLite->GetMetaLite(runouts)})};
}

/// NaN for a pocket that stays free.
float ProbabilityOf(const Strategy& strategy, int pocket, int action) {
  float sum = 0;
  for (int i = 0; i < strategy.ChildrenCount; ++i) sum += strategy.Values[i * strategy.RangeSize + pocket];
  return sum == 0 ? 1.0f / float(strategy.ChildrenCount) : strategy.Values[action * strategy.RangeSize + pocket] / sum;
}

}  // namespace

std::shared_ptr<const StrategyLockContainer> StrategyLockContainer::FromEntries(const CfrStaticBuilder& builder,
                                                                                std::vector<LockEntry> entries) {
  std::shared_ptr<const StrategyLockContainer> container(new StrategyLockContainer(builder, std::move(entries)));
  return container->CountLocks() > 0 ? container : nullptr;
}

StrategyLockContainer::StrategyLockContainer(const CfrStaticBuilder& builder, std::vector<LockEntry> entries)
    : entries_(std::move(entries)) {
  const std::shared_ptr<const RunoutsLocator> runouts = builder.StreetLocatorLite->RunoutsLocator();
  for (const SuitMapper mapper : SuitMapper::All) {
    if (runouts->IsSymmetry(mapper)) symmetries_.push_back(mapper);
  }
  for (const LockEntry& entry : entries_) {
    const StructureMeta& node = ValidateLock(entry, builder.Tree()).Meta;
    if (!node.Owner || entry.RunoutsFilter.ToRunouts(node.Phase, builder.Work()->Flop()).empty()) continue;
    locks_[node.Phase][node.Index].emplace_back(entry, node);
  }
}

bool StrategyLockContainer::Covers(RunoutsFilter filter, Runouts runouts) const {
  return std::ranges::any_of(symmetries_, [&](SuitMapper mapper) {
    const Runouts member = runouts.Map(mapper);
    return filter.Covers({member.Turn, member.River});
  });
}

void StrategyLockContainer::ApplyTo(StrategyContainer& strategies, const ControlToken& token) const {
  const std::span<const Street> streets = strategies.Static()->Streets().Streets();
  strategies.Static()->Work()->Runner()->ForkJoin(streets.size(), [&](size_t index) {
    token.ThrowIfCancellationRequested();
    ApplyTo(strategies, streets[index]);
  });
}

void StrategyLockContainer::ApplyTo(StrategyContainer& strategies, const Street& street) const {
  for (const auto& [node, locks] : locks_[street.Phase()]) {
    StrategyStreetContainer* set = strategies.GetStrategy(street, strategies.Static()->Tree()[node].Meta.Owner.value());
    const StrategyLock* lock = FindLock(locks, street.Runouts);
    if (set && lock) set->ApplyLock(node, lock->ToStrategy(street, symmetries_));
  }
}

bool StrategyLockContainer::FixesRangesAt(const StructureNode& node, Runouts runouts,
                                          const CfrStaticBuilder& builder) const {
  Pair<PocketSet> gone;
  const std::vector<StructureNode::Edge> path = node.Ancestors();
  for (const StructureNode::Edge& step : std::views::reverse(path)) {
    const StructureMeta& decision = step.Parent->Meta;
    if (decision.Children.size() < 2) continue;
    const Street street = BareStreet(runouts.ForPhase(decision.Phase), builder);
    const StrategyLock* lock = FindLock(decision, street.Runouts);
    if (!lock) return false;

    const Strategy strategy = lock->ToStrategy(street, symmetries_);
    const StreetPockets& pockets = street.Pockets(*decision.Owner);
    for (const Pocket pocket : pockets.Members()) {
      if (gone[*decision.Owner].Contains(pocket) || !runouts.ToCardsSet().Compatible(pocket)) continue;
      const float probability = ProbabilityOf(strategy, pockets.IndexOf(pocket), step.Position);
      if (std::isnan(probability)) return false;
      if (probability == 0) gone[*decision.Owner].Add(pocket);
    }
  }
  return true;
}

const StrategyLock* StrategyLockContainer::FindLock(const std::vector<StrategyLock>& locks, Runouts runouts) const {
  const auto covers = [&](const StrategyLock& lock) { return lock.Covers(runouts, symmetries_); };
  const auto last = std::find_if(locks.rbegin(), locks.rend(), covers);
  return last != locks.rend() && last->IsReadable() ? &*last : nullptr;
}

const StrategyLock* StrategyLockContainer::FindLock(const StructureMeta& node, Runouts runouts) const {
  const auto locks = locks_[node.Phase].find(node.Index);
  return locks == locks_[node.Phase].end() ? nullptr : FindLock(locks->second, runouts);
}

std::optional<Strategy> StrategyLockContainer::LockedRowsAt(const StructureMeta& node, Runouts runouts,
                                                            const CfrStaticBuilder& builder) const {
  const Street street = BareStreet(runouts.ForPhase(node.Phase), builder);
  const StrategyLock* lock = FindLock(node, street.Runouts);
  return lock ? std::optional(lock->ToStrategy(street, symmetries_)) : std::nullopt;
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
