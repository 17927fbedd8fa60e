/*
 * Ranks history entries by last access, treating those that share a key as one unit. Groups hold
 * pointers into the caller's entries, which must outlive them.
 */
#include "engine/solve/least_recent.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <unordered_map>

namespace quandrel {
namespace {

using KeyRef = std::reference_wrapper<const CompoundTaskKey>;

struct KeyHash {
  size_t operator()(KeyRef key) const { return hash_value(key.get()); }
};

}  // namespace

bool IsAccessedBefore(const HistoryMeta& a, const HistoryMeta& b) {
  return std::tie(a.History().Accessed, a.State.Index) < std::tie(b.History().Accessed, b.State.Index);
}

std::vector<EntryGroup> GroupByKey(std::span<const HistoryMeta> entries) {
  std::vector<EntryGroup> groups;
  std::unordered_map<KeyRef, size_t, KeyHash, std::equal_to<CompoundTaskKey>> places;
  for (const HistoryMeta& entry : entries) {
    if (!entry.History().NormalizedKey) continue;
    // The size is read before the group is added, so it is the new group's index: keys A, B, A
    // give 0, 1, and 0 again.
    const auto [place, is_new] = places.try_emplace(*entry.History().NormalizedKey, groups.size());
    (is_new ? groups.emplace_back() : groups[place->second]).push_back(&entry);
  }
  for (EntryGroup& group : groups) {
    std::ranges::sort(group, [](const HistoryMeta* a, const HistoryMeta* b) { return IsAccessedBefore(*a, *b); });
  }
  for (const HistoryMeta& entry : entries) {
    if (!entry.History().NormalizedKey) groups.push_back({&entry});
  }
  return groups;
}

const HistoryMeta* SelectOldestEntry(std::span<const HistoryMeta> entries) {
  const std::vector<EntryGroup> groups = GroupByKey(entries);
  // A group is as recent as its last used entry: accessed at 1 and 9, it outlasts one accessed at
  // 4 and 5, whose entry from 4 is returned.
  const auto oldest = std::ranges::min_element(
      groups, [](const EntryGroup& a, const EntryGroup& b) { return IsAccessedBefore(*a.back(), *b.back()); });
  return oldest == groups.end() ? nullptr : oldest->front();
}

}  // namespace quandrel
