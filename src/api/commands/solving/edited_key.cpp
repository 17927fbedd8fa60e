#include "api/commands/solving/edited_key.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "solver/locks/lock_entries.h"
#include "solver/locks/strategy_lock_container.h"
#include "static/cfr_static.h"
#include "static/street/runouts_locator.h"

namespace quandrel {
namespace {

/// A node on one runout, which has exactly the cards of the node's street.
struct Place {
  const StructureNode* Node = nullptr;
  quandrel::Runouts Runouts;

  bool operator==(const Place&) const = default;
};

/// What a lock entry says about one of its runouts.
struct LockEntryUnpacked {
  quandrel::Place Place;
  const JsonMap<PocketEntry>* Pockets = nullptr;

  /// Whether it only repeats the solution's strategy, as the host's locks above an edit do.
  bool IsAutomatic() const {
    return std::ranges::all_of(*Pockets, [](const auto& item) { return item.second.Type.value_or("auto") == "auto"; });
  }
};

bool HasPockets(const LockEntry& lock) { return lock.Pockets && !lock.Pockets->empty(); }

bool IsAtOrBelow(const StructureNode& node, const StructureNode& top) {
  return node.FindSelfOrAncestor([&](const StructureNode& above) { return &above == &top; });
}

const StructureNode* DecisionAbove(const StructureNode& node) {
  return node.FindSelfOrAncestor([&](const StructureNode& above) { return &above != &node && above.Meta.Owner; });
}

std::vector<LockEntry> Locate(const std::vector<LockEntry>& locks, const RunoutsLocator& locator) {
  std::vector<LockEntry> located;
  for (const LockEntry& lock : locks) located.push_back(LocateLock(lock, locator));
  return located;
}

std::vector<LockEntry> Filter(const std::vector<LockEntry>& locks, const StructureTree& tree) {
  std::vector<LockEntry> kept;
  for (auto lock = locks.begin(); lock != locks.end(); ++lock) {
    if (!HasPockets(*lock)) continue;
    const StructureNode* node = &ValidateLock(*lock, tree);
    const auto hides = [&](const LockEntry& earlier) {
      return earlier.RunoutsFilter == lock->RunoutsFilter && tree.NodeByKey(earlier.NodeKey()) == node;
    };
    if (std::none_of(locks.begin(), lock, hides)) kept.push_back(*lock);
  }
  return kept;
}

std::vector<LockEntryUnpacked> Unpack(const std::vector<LockEntry>& locks, const CfrStaticBuilder& builder) {
  std::vector<LockEntryUnpacked> unpacked;
  std::set<std::pair<int, Runouts>> seen;
  for (const LockEntry& lock : locks) {
    const StructureNode* node = builder.Tree().NodeByKey(lock.NodeKey());
    if (!node || !node->Meta.Owner) continue;
    for (const Runouts runouts : lock.RunoutsFilter.ToRunouts(node->Meta.Phase, builder.Work()->Flop())) {
      const bool is_first = seen.emplace(node->Index, runouts).second;
      if (is_first && HasPockets(lock)) unpacked.push_back({{node, runouts}, &*lock.Pockets});
    }
  }
  return unpacked;
}

/// The first lock from the top that is the user's own or that no other follows directly. None unless the locks lie on
/// one path.
std::optional<Place> FindRoot(std::vector<LockEntryUnpacked> locks) {
  // A node's index is above those of its ancestors, so on one path every lock lies below the one before it.
  std::ranges::sort(locks, {}, [](const LockEntryUnpacked& lock) { return lock.Place.Node->Index; });
  const auto are_unrelated = [](const LockEntryUnpacked& upper, const LockEntryUnpacked& lower) {
    return !IsAtOrBelow(*lower.Place.Node, *upper.Place.Node) || !lower.Place.Runouts.Matches(upper.Place.Runouts);
  };
  if (locks.empty() || std::ranges::adjacent_find(locks, are_unrelated) != locks.end()) return std::nullopt;

  const auto ends_path = [](const LockEntryUnpacked& lock, const LockEntryUnpacked& next) {
    return !lock.IsAutomatic() || DecisionAbove(*next.Place.Node) != lock.Place.Node;
  };
  const auto root = std::ranges::adjacent_find(locks, ends_path);
  return (root == locks.end() ? locks.back() : *root).Place;
}

/// The new locks and the old, either of which may lock nothing.
struct LockSets {
  const StrategyLockContainer* New = nullptr;
  const StrategyLockContainer* Old = nullptr;
};

/// Whether both fix the same rows at the place. What they fix is compared rather than how they are written, since a
/// host sends a lock again as it reads it on the runout of the edit: in the suits of that runout and in its own order.
/// A solution read back from its file shows its probabilities a few last bits away from those that it was solved
/// with, and so from the locks that were read from it before.
bool FixSameRows(const LockSets& locks, const Place& place, const CfrStaticBuilder& builder) {
  constexpr float kReadBack = 4 * std::numeric_limits<float>::epsilon();  // Of a probability.
  const auto rows_of = [&](const StrategyLockContainer* container) {
    return container ? container->LockedRowsAt(place.Node->Meta, place.Runouts, builder) : std::nullopt;
  };
  const std::optional<Strategy> now = rows_of(locks.New), before = rows_of(locks.Old);
  if (!now || !before) return now.has_value() == before.has_value();
  const auto same = [](float a, float b) { return std::abs(a - b) <= kReadBack || (std::isnan(a) && std::isnan(b)); };
  return now->LockMeta == before->LockMeta && std::ranges::equal(now->Values, before->Values, same);
}

/// Whether the cards lead to the same street, which under suit symmetry is that of a whole class of runouts.
bool AreAlike(Runouts a, Runouts b, const RunoutsLocator& locator) {
  const int class_of_a = locator.ClassOf(a);
  return a == b || (class_of_a >= 0 && class_of_a == locator.ClassOf(b));
}

/// A lock above the root that was changed or taken away pulls the root up to its node. One on other runouts lies
/// outside the subtree, which then shows it as the source plays it.
Place RaiseRoot(Place root, const std::vector<LockEntryUnpacked>& old, const LockSets& locks,
                const CfrStaticBuilder& builder, const RunoutsLocator& locator) {
  for (const LockEntryUnpacked& lock : old) {
    const StructureNode& node = *lock.Place.Node;
    const bool is_above =
        IsAtOrBelow(*root.Node, node) && AreAlike(root.Runouts.ForPhase(node.Meta.Phase), lock.Place.Runouts, locator);
    if (is_above && !FixSameRows(locks, lock.Place, builder)) {
      root = {&node, root.Runouts.ForPhase(node.Meta.Phase)};
    }
  }
  return root;
}

/// A subtree takes its ranges from the locks above it. A pocket that they leave free would take all actions alike.
bool CanStartAt(Place root, const StrategyLockContainer* locks, const CfrStaticBuilder& builder) {
  return root.Node->Parent && locks && locks->FixesRangesAt(*root.Node, root.Runouts, builder);
}

}  // namespace

CompoundTaskKey EditedKey(const CompoundTaskKey& key, const std::vector<LockEntry>& locks,
                          const CfrStaticBuilder& builder, const Guid& source) {
  for (const LockEntry& lock : locks) ValidateLockStreet(lock, builder.Tree());
  // The builder's own locator knows only the cards that the edited solution starts with.
  const RunoutsLocator locator(builder.Work()->Flop(), {}, builder.Work()->SuitSymmetry());
  const std::vector<LockEntry> new_locks = Locate(locks, locator);
  const std::vector<LockEntry> old_locks = Locate(key.Locks, locator);

  CompoundTaskKey edited = key.DeepClone();
  // In the suits that they are given in, so that a solve with either symmetry plays each where it was set.
  edited.Locks = Filter(locks, builder.Tree());
  std::optional<Roots>& roots = Preconditions::NotNull(edited.Task, "Task").Roots;
  roots.reset();
  edited.SourceId.reset();

  if (const std::optional<Place> found = FindRoot(Unpack(new_locks, builder))) {
    const auto locks = StrategyLockContainer::FromEntries(builder, edited.Locks);
    const auto old = StrategyLockContainer::FromEntries(builder, old_locks);
    const Place root = RaiseRoot(*found, Unpack(old_locks, builder), {locks.get(), old.get()}, builder, locator);
    if (CanStartAt(root, locks.get(), builder)) {
      roots = {.OutputId = root.Node->Meta.Code, .Runouts = root.Runouts.ToText()};
      edited.SourceId = source;
    }
  }
  return edited;
}

std::optional<LockClash> FindLockClash(const CompoundTaskKey& edited, const CfrStaticBuilder& builder) {
  const auto locks = StrategyLockContainer::FromEntries(builder, edited.Locks);
  if (!locks) return std::nullopt;
  const RunoutsLocator locator(builder.Work()->Flop(), {}, builder.Work()->SuitSymmetry());
  return locks->FindClash(builder, locator);
}

}  // namespace quandrel
