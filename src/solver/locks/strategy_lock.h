#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "calculator/strategy.h"
#include "cards/hand_categories.h"
#include "domain/task/lock_entry.h"
#include "static/street/street.h"
#include "static/tree/structure_meta.h"

namespace quandrel {

/// One lock entry at a decision, read once for all the runouts of its filter.
class StrategyLock {
 public:
  /// The entry must have passed `ValidateLock`.
  StrategyLock(const LockEntry& entry, const StructureMeta& node);

  /// Whether the entry's filter lets these runouts through.
  bool Covers(Runouts runouts) const { return filter_.Covers({runouts.Turn, runouts.River}); }

  /// False when a pocket key does not parse. Such an entry locks nothing.
  bool IsReadable() const { return is_readable_; }

  /// Whether any key names a hand category or group.
  bool HasCategories() const { return !key_by_category_.empty(); }

  /// The first range key that has the pocket, or `kNoKey`. A pocket that none has takes the key of its category.
  int RangeKeyOf(Pocket pocket) const { return key_by_pocket_[pocket.Index()]; }

  /// The key of a hand's made hand, draw, made hand's group or draw's group, the first that there is; else `kNoKey`.
  int CategoryKeyOf(const HandClassification& category) const;

  /// A key's probabilities, one for each action, as they are played.
  std::span<const float> Probabilities(int key) const { return probabilities_[key]; }

  static constexpr int kNoKey = -1;

 private:
  void AddKey(const std::string& key, std::span<const float> probabilities);

  RunoutsFilter filter_;
  int children_count_;
  bool is_readable_ = true;
  std::vector<std::vector<float>> probabilities_;  ///< By key, in the entry's order.
  std::vector<int> key_by_pocket_;
  std::map<std::string, int, std::less<>> key_by_category_;
};

}  // namespace quandrel
