#include "solver/locks/strategy_lock.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include <boost/dynamic_bitset.hpp>

#include "cards/hand_categories.h"
#include "solver/locks/lock_entries.h"

namespace quandrel {
namespace {

/// The actions that a short list leaves out share what it leaves over. A list of zeros stays one, and plays all alike.
std::vector<float> Normalize(std::span<const float> given, size_t children_count) {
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
      owner_(node.Owner.value()),
      children_count_(static_cast<int>(node.Children.size())),
      key_by_pocket_(kPocketCount, kNoKey) {
  if (!entry.Pockets) return;
  for (const auto& [key, pocket] : *entry.Pockets) AddKey(key, pocket.Strategy.value());
}

void StrategyLock::AddKey(const std::string& key, std::span<const float> probabilities) {
  const int index = static_cast<int>(probabilities_.size());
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

Strategy StrategyLock::ToStrategy(const Street& street, std::span<const SuitMapper> symmetries) const {
  const StreetPockets& pockets = street.Pockets(owner_);
  const HandCards board = HandCards::Of(street.CommunityCards());
  const std::vector<Member> members = CoveredMembers(street.Runouts, symmetries);

  Strategy strategy{.RangeSize = pockets.Count(), .ChildrenCount = children_count_};
  strategy.Values.assign(static_cast<size_t>(pockets.Count()) * children_count_,
                         std::numeric_limits<float>::quiet_NaN());
  boost::dynamic_bitset<> unlocked(pockets.Count());
  for (int position = 0; position < pockets.Count(); ++position) {
    int key = FindRangeKey(pockets[position], members);
    if (key == kNoKey) key = FindCategoryKey(board, pockets[position]);
    unlocked[position] = key == kNoKey;
    for (int action = 0; key != kNoKey && action < children_count_; ++action) {
      strategy.Values[action * pockets.Count() + position] = probabilities_[key][action];
    }
  }
  strategy.LockMeta = LockMeta::Create(std::move(unlocked));
  return strategy;
}

std::vector<StrategyLock::Member> StrategyLock::CoveredMembers(Runouts runouts,
                                                               std::span<const SuitMapper> symmetries) const {
  std::vector<Member> members;
  for (const SuitMapper mapper : symmetries) {
    const Runouts member = runouts.Map(mapper);
    if (filter_.Covers({member.Turn, member.River})) members.push_back({member, mapper});
  }
  return members;
}

int StrategyLock::FindRangeKey(Pocket listed, std::span<const Member> members) const {
  std::optional<std::pair<Runouts, Pocket>> first;
  for (const auto [runouts, mapper] : members) {
    const std::pair member(runouts, mapper == SuitMapper::Identity ? listed : mapper.Map(listed));
    if (key_by_pocket_[member.second.Index()] != kNoKey && (!first || member < *first)) first = member;
  }
  return first ? key_by_pocket_[first->second.Index()] : kNoKey;
}

int StrategyLock::FindCategoryKey(HandCards board, Pocket pocket) const {
  if (key_by_category_.empty()) return kNoKey;
  const auto [made_hand, draw] = HandCategories::Classify(board, pocket);
  for (const auto name : {std::optional(made_hand.Name), std::optional(draw.Name), made_hand.Group, draw.Group}) {
    const auto found = name ? key_by_category_.find(*name) : key_by_category_.end();
    if (found != key_by_category_.end()) return found->second;
  }
  return kNoKey;
}

}  // namespace quandrel
