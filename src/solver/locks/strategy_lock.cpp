/*
 * Reads a lock entry once into rows of probabilities and two lookups, by pocket and by category,
 * that hold row indices. The constructor adds the keys in the entry's order, which decides between
 * ranges that overlap.
 */
#include "solver/locks/strategy_lock.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "cards/hand_categories.h"
#include "solver/locks/lock_entries.h"

namespace quandrel {
namespace {

/// The actions that a short list leaves out share what it leaves over. A list of zeros stays one, and plays all alike.
std::vector<float> Normalize(std::span<const float> given, size_t children_count) {
  // With three actions, {0.5} becomes {0.5, 0.25, 0.25}, {2} becomes {1, 0, 0}, and {3, 1} becomes
  // {0.75, 0.25, 0}. `given` must not be longer than `children_count`, or the subtraction wraps
  // around.
  const double sum = std::accumulate(given.begin(), given.end(), 0.0);
  const size_t missing = children_count - given.size();
  const bool is_completed = missing > 0 && sum < 1;

  std::vector<float> probabilities;
  for (const float value : given) probabilities.push_back(is_completed || sum == 0 ? value : float(value / sum));
  probabilities.resize(children_count, is_completed ? float((1 - sum) / double(missing)) : 0);
  return probabilities;
}

}  // namespace

StrategyLock::StrategyLock(const LockEntry& entry, const StructureMeta& node)
    : filter_(entry.RunoutsFilter),
      children_count_(static_cast<int>(node.Children.size())),
      key_by_pocket_(kPocketCount, kNoKey) {
  if (!entry.Pockets) return;
  for (const auto& [key, pocket] : *entry.Pockets) AddKey(key, pocket.Strategy.value());
}

void StrategyLock::AddKey(const std::string& key, std::span<const float> probabilities) {
  const int index = static_cast<int>(probabilities_.size());
  // The row is added even if the key turns out unreadable, so an index is also the key's place in
  // the entry.
  probabilities_.push_back(Normalize(probabilities, children_count_));
  if (IsCategoryKey(key)) {
    key_by_category_[key] = index;
  } else if (const auto pockets = ParseRangeKey(key)) {
    for (const Pocket pocket : *pockets) {
      if (key_by_pocket_[pocket.Index()] == kNoKey) key_by_pocket_[pocket.Index()] = index;
    }
  } else {
    is_readable_ = false;
  }
}

int StrategyLock::CategoryKeyOf(const HandClassification& category) const {
  const auto& [made_hand, draw] = category;
  // Names come before groups, so a key for the draw's name beats one for the made hand's group.
  for (const auto name : {std::optional(made_hand.Name), std::optional(draw.Name), made_hand.Group, draw.Group}) {
    const auto found = name ? key_by_category_.find(*name) : key_by_category_.end();
    if (found != key_by_category_.end()) return found->second;
  }
  return kNoKey;
}

}  // namespace quandrel
