#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "calculator/strategy.h"
#include "domain/task/lock_entry.h"
#include "static/street/street.h"
#include "static/tree/structure_meta.h"

namespace quandrel {

/// One lock entry at a decision, read once for all the runouts of its filter.
class StrategyLock {
 public:
  /// The entry must have passed `ValidateLock`.
  StrategyLock(const LockEntry& entry, const StructureMeta& node);

  /// Whether the entry's filter lets through any runout that `symmetries` turn these into.
  bool Covers(Runouts runouts, std::span<const SuitMapper> symmetries) const {
    return !CoveredMembers(runouts, symmetries).empty();
  }

  /// False when a pocket key does not parse. Such an entry locks nothing.
  bool IsReadable() const { return is_readable_; }

  /// The locked rows on a street of the node. A listed pocket there stands for all that `symmetries` turn it and the
  /// runouts into. It takes the probabilities of the first of them that a range key names, or else of its category.
  Strategy ToStrategy(const Street& street, std::span<const SuitMapper> symmetries) const;

 private:
  static constexpr int kNoKey = -1;

  /// A runout that a street stands for, and the way from the street's suits to its own.
  struct Member {
    quandrel::Runouts Runouts;
    SuitMapper Mapper;
  };

  void AddKey(const std::string& key, std::span<const float> probabilities);
  std::vector<Member> CoveredMembers(Runouts runouts, std::span<const SuitMapper> symmetries) const;
  int FindRangeKey(Pocket listed, std::span<const Member> members) const;
  int FindCategoryKey(HandCards board, Pocket pocket) const;

  RunoutsFilter filter_;
  Owner owner_;
  int children_count_;
  bool is_readable_ = true;
  std::vector<std::vector<float>> probabilities_;  ///< By key, in the entry's order.
  std::vector<int> key_by_pocket_;
  std::map<std::string, int, std::less<>> key_by_category_;
};

}  // namespace quandrel
