#include "solver/locks/strategy_lock_container.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

/// A pocket's row of locked rows, all NaN where it stays free or nothing is locked.
std::vector<float> RowOf(const std::optional<Strategy>& strategy, int pocket, int children_count) {
  std::vector<float> row(children_count, std::numeric_limits<float>::quiet_NaN());
  for (int action = 0; strategy && action < children_count; ++action) {
    row[action] = strategy->Values[action * strategy->RangeSize + pocket];
  }
  return row;
}

bool AreSameRows(std::span<const float> a, std::span<const float> b) {
  return std::ranges::equal(a, b, [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

/// A hand of a class of runouts and pockets, with the row that it is locked to exactly.
struct MemberRow {
  std::pair<Runouts, Pocket> Hand;
  std::vector<float> Row;
};

/// Another hand of the class than `lost`: one locked otherwise if there is one, else one that is not locked so.
std::pair<Runouts, Pocket> FindAlike(std::span<const MemberRow> members, const MemberRow& lost) {
  std::optional<std::pair<Runouts, Pocket>> alike;
  for (const MemberRow& member : members) {
    if (member.Hand == lost.Hand || AreSameRows(member.Row, lost.Row)) continue;
    if (!std::isnan(member.Row.front())) return member.Hand;
    if (!alike) alike = member.Hand;
  }
  return alike.value_or(lost.Hand);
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
    const StrategyLock* lock = FindLock(locks, street.Runouts, symmetries_);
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

const StrategyLock* StrategyLockContainer::FindLock(const std::vector<StrategyLock>& locks, Runouts runouts,
                                                    std::span<const SuitMapper> symmetries) {
  const auto covers = [&](const StrategyLock& lock) { return lock.Covers(runouts, symmetries); };
  const auto last = std::find_if(locks.rbegin(), locks.rend(), covers);
  return last != locks.rend() && last->IsReadable() ? &*last : nullptr;
}

const StrategyLock* StrategyLockContainer::FindLock(const StructureMeta& node, Runouts runouts) const {
  const auto locks = locks_[node.Phase].find(node.Index);
  return locks == locks_[node.Phase].end() ? nullptr : FindLock(locks->second, runouts, symmetries_);
}

std::optional<Strategy> StrategyLockContainer::LockedRowsAt(const StructureMeta& node, Runouts runouts,
                                                            const CfrStaticBuilder& builder) const {
  const Street street = BareStreet(runouts.ForPhase(node.Phase), builder);
  const StrategyLock* lock = FindLock(node, street.Runouts);
  return lock ? std::optional(lock->ToStrategy(street, symmetries_)) : std::nullopt;
}

std::optional<LockClash> StrategyLockContainer::FindClash(const StrategyLockContainer* solved,
                                                          const CfrStaticBuilder& builder,
                                                          const RunoutsLocator& locator) const {
  if (symmetries_.size() < 2) return std::nullopt;
  for (const Phase phase : kPostflopPhases) {
    for (const auto& [index, locks] : locks_[phase]) {
      for (const RunoutsNodeConvolution& group : locator.Classes()) {
        const Runouts runouts = group.Representative();
        if (runouts.Phase() != phase || !FindLock(locks, runouts, symmetries_)) continue;
        if (auto clash = FindClashAt(builder.Tree()[index].Meta, locks, runouts, solved, builder)) return clash;
      }
    }
  }
  return std::nullopt;
}

// Each member of the class is locked as a solve without symmetry locks it: by the last entry that covers that member,
// and in each pocket by that pocket's own key. The solve under symmetry plays one row for the whole class.
std::optional<LockClash> StrategyLockContainer::FindClashAt(const StructureMeta& node,
                                                            const std::vector<StrategyLock>& locks, Runouts runouts,
                                                            const StrategyLockContainer* solved,
                                                            const CfrStaticBuilder& builder) const {
  const Street street = BareStreet(runouts, builder);
  const std::optional<Strategy> played = solved ? solved->LockedRowsAt(node, runouts, builder) : std::nullopt;
  std::vector<std::optional<Strategy>> exact;
  for (const SuitMapper& mapper : symmetries_) {
    const std::span member(&mapper, 1);
    const StrategyLock* lock = FindLock(locks, runouts, member);
    exact.push_back(lock ? std::optional(lock->ToStrategy(street, member)) : std::nullopt);
  }

  const StreetPockets& pockets = street.Pockets(node.Owner.value());
  const int children = static_cast<int>(node.Children.size());
  std::vector<MemberRow> members(exact.size());
  for (int position = 0; position < pockets.Count(); ++position) {
    for (size_t i = 0; i < exact.size(); ++i) {
      members[i] = {{runouts.Map(symmetries_[i]), symmetries_[i].Map(pockets[position])},
                    RowOf(exact[i], position, children)};
    }
    const std::vector<float> row = RowOf(played, position, children);
    const auto lost = std::ranges::find_if(members, [&](const MemberRow& member) {
      return !std::isnan(member.Row.front()) && !AreSameRows(member.Row, row);
    });
    if (lost != members.end()) return LockClash{&node, lost->Hand, FindAlike(members, *lost)};
  }
  return std::nullopt;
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
