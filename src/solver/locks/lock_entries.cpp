/*
 * Checks lock entries against a tree and brings them into the form that keys need. Normalizing
 * validates the entries and groups them by node, sorts the groups by depth, then drops replaced
 * entries and idle empty ones; within a node the given order is kept, because later entries take
 * precedence. Locating instead rewrites a single entry into the suits of its runouts'
 * representative. A pocket key is first tried as a category, and only then parsed as a range.
 */
#include "solver/locks/lock_entries.h"

#include <algorithm>

#include "cards/hand_categories.h"
#include "cards/range_notation.h"

namespace quandrel {
namespace {

/// The entries of one node, in their order.
struct NodeLocks {
  const StructureNode* Node;
  std::vector<const LockEntry*> Entries;
};

// Groups stand in the order in which their nodes first appear. The result points into `entries`
// and the tree, so both must outlive it.
std::vector<NodeLocks> GroupByNode(std::span<const LockEntry> entries, const StructureTree& tree) {
  std::vector<NodeLocks> groups;
  for (const LockEntry& entry : entries) {
    const StructureNode* node = &ValidateLock(entry, tree);
    auto group = std::ranges::find(groups, node, &NodeLocks::Node);
    if (group == groups.end()) group = groups.insert(group, {node});
    group->Entries.push_back(&entry);
  }
  return groups;
}

bool AnyCovers(std::span<const LockEntry* const> entries, const LockEntry& covered) {
  return std::ranges::any_of(
      entries, [&](const LockEntry* entry) { return entry->RunoutsFilter.Covers(covered.RunoutsFilter); });
}

// One later entry must cover the whole filter; two that cover it only together replace nothing.
std::vector<const LockEntry*> WithoutReplaced(std::span<const LockEntry* const> entries) {
  std::vector<const LockEntry*> kept;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!AnyCovers(entries.subspan(i + 1), *entries[i])) kept.push_back(entries[i]);
  }
  return kept;
}

std::string MapKey(const std::string& key, SuitMapper mapper) {
  const auto pockets = IsCategoryKey(key) ? std::nullopt : ParseRangeKey(key);
  if (!pockets) return key;
  std::vector<Pocket> mapped;
  for (const Pocket pocket : *pockets) mapped.push_back(mapper.Map(pocket));
  std::ranges::sort(mapped);
  // When the sorted pockets equal the parsed list, as they can for a range that takes in every
  // suit, the text is kept.
  return mapped == *pockets ? key : PokerPockets::FormatPockets(mapped);
}

}  // namespace

const StructureNode& ValidateLock(const LockEntry& entry, const StructureTree& tree) {
  const StructureNode* node = tree.NodeByKey(entry.NodeKey());
  if (!node) Preconditions::FailWith("locks.nodeId", "The tree has no node ", entry.NodeKey());
  if (!entry.Pockets) return *node;
  for (const auto& [key, pocket] : *entry.Pockets) {
    const std::vector<float>& strategy = Preconditions::NotNull(pocket.Strategy, "strategy");
    // A short strategy passes, since `StrategyLock` fills in the missing actions. Nodes without an
    // owner skip the length check.
    if (node->Meta.Owner && strategy.size() > node->Children.size()) {
      Preconditions::Equal(strategy.size(), node->Children.size(), "strategy.Length");
    }
    for (const float value : strategy) Preconditions::NonNegative(Preconditions::Finite(value, "strategy"), "strategy");
  }
  return *node;
}

void ValidateLockStreet(const LockEntry& entry, const StructureTree& tree) {
  const StructureNode* node = tree.NodeByKey(entry.NodeKey());
  if (!node) return;
  const Phase phase = node->Meta.Phase;
  if (entry.RunoutsFilter.FixesCardAfter(phase)) {
    Preconditions::FailWith("locks[" + entry.NodeKey() + "].runouts", "'", entry.RunoutsFilter,
                            "' deals more cards than the ", phase, " node ", entry.NodeKey(), " has");
  }
}

std::vector<LockEntry> NormalizeLocks(std::span<const LockEntry> entries, const StructureTree& tree) {
  std::vector<NodeLocks> groups = GroupByNode(entries, tree);
  // Stable, so nodes of one depth keep the order of their first mention.
  std::ranges::stable_sort(groups, {}, [](const NodeLocks& group) { return group.Node->Ancestors().size(); });

  std::vector<LockEntry> normalized;
  for (const NodeLocks& group : groups) {
    const std::vector<const LockEntry*> kept = WithoutReplaced(group.Entries);
    for (size_t i = 0; i < kept.size(); ++i) {
      const bool has_pockets = kept[i]->Pockets && !kept[i]->Pockets->empty();
      // An empty entry matters only where it lifts an earlier one: after a lock on all turns, an
      // empty entry for one turn stays, while alone it goes.
      if (has_pockets || AnyCovers(std::span(kept).first(i), *kept[i])) normalized.push_back(*kept[i]);
    }
  }
  return normalized;
}

LockEntry LocateLock(const LockEntry& entry, const RunoutsLocator& locator) {
  if (!entry.RunoutsFilter.Turn) return entry;
  const auto [runouts, mapper] = locator.Locate({entry.RunoutsFilter.Turn, entry.RunoutsFilter.River});
  LockEntry located{entry.NodeId, {runouts.Turn, runouts.River}};
  if (!entry.Pockets) return located;

  auto& pockets = located.Pockets.emplace();
  for (const auto& [key, pocket] : *entry.Pockets) {
    // Two spellings of one range may become one key. The second never counted.
    std::string mapped = MapKey(key, mapper);
    const auto is_same = [&](const auto& item) { return item.first == mapped; };
    if (std::ranges::none_of(pockets, is_same)) pockets.emplace_back(std::move(mapped), pocket);
  }
  return located;
}

bool IsCategoryKey(std::string_view key) {
  // Built on first use and never destroyed, so it can still be read while other statics are torn
  // down.
  static const auto& keys = *new std::vector(HandCategories::CreateIndex());
  return std::ranges::find(keys, key) != keys.end();
}

std::optional<std::vector<Pocket>> ParseRangeKey(std::string_view key) {
  try {
    // Only this exception means an unreadable text; others go on to the caller.
    return PokerPockets::ParseRangeList(key);
  } catch (const InvalidOperationException&) {
    return std::nullopt;
  }
}

}  // namespace quandrel
