/*
 * Condenses a group of pockets into one row of averages and totals, or ranks them by one of their
 * values. Both weigh a pocket by its own reach times the opposing reach it can meet. MakeRow sums
 * up the group as a whole, then again for each action, where a pocket counts only by its
 * probability of taking that action.
 */
#include "service/node_info/pocket_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quandrel {
namespace {

using GetAggregatedNodeInfoApi::BasicInfo;

/// A weighted average of the values that are numbers. If none of them has any weight, they count alike.
class Average {
 public:
  // A NaN is dropped along with its weight, so it does not dilute the rest: 2 at weight 3, NaN at
  // weight 5 and 4 at weight 1 give 10 / 4 = 2.5.
  void Add(double value, double weight) {
    if (std::isnan(value)) return;
    weighted_sum_ += value * weight;
    weight_ += weight;
    sum_ += value;
    ++count_;
  }

  double Value() const {
    if (count_ == 0) return std::numeric_limits<double>::quiet_NaN();
    return weight_ > 0 ? weighted_sum_ / weight_ : sum_ / count_;
  }

 private:
  double weighted_sum_ = 0;
  double weight_ = 0;
  double sum_ = 0;
  int count_ = 0;
};

double WeightOf(const PocketFacts& facts) { return facts.Reach * facts.Facing; }

/// The plain members of a row, for all of the group or for the part of it that takes an action.
BasicInfo Summarize(PocketGroup group, std::optional<int> action) {
  BasicInfo row;
  Average ev, equity;
  for (const PocketFacts* facts : group) {
    const double share = action ? facts->Probabilities[*action] : 1;
    const double weight = WeightOf(*facts) * share;
    ev.Add(action ? facts->ActionEvs[*action] : facts->Ev, weight);
    equity.Add(facts->Equity, weight);
    row.InternalWeight += weight;
    row.Combo += facts->Reach * share;
  }
  row.Ev = ev.Value();
  row.Equity = equity.Value();
  // For the whole group this is the mean reach: 1 and 0.5 give 0.75.
  row.Cumulative = group.empty() ? 0 : row.Combo / static_cast<double>(group.size());
  row.Unreachable = row.InternalWeight == 0;
  return row;
}

double FrequencyOf(PocketGroup group, int action) {
  Average frequency;
  for (const PocketFacts* facts : group) frequency.Add(facts->Probabilities[action], WeightOf(*facts));
  return frequency.Value();
}

template <class T>
void Append(std::optional<std::vector<T>>& list, T value) {
  (list ? *list : list.emplace()).push_back(value);
}

}  // namespace

BasicInfo MakeRow(std::string name, PocketGroup group, int action_count) {
  BasicInfo row = Summarize(group, std::nullopt);
  row.Name = std::move(name);
  for (int action = 0; action < action_count; ++action) {
    const BasicInfo part = Summarize(group, action);
    Append(row.Probabilities, FrequencyOf(group, action));
    Append(row.Evs, part.Ev);
    Append(row.Equities, part.Equity);
    Append(row.InternalWeights, part.InternalWeight);
    Append(row.Combos, part.Combo);
    Append(row.Cumulatives, part.Cumulative);
    Append(row.Unreachables, part.Unreachable);
  }
  return row;
}

std::vector<WeightedPocket> RankBy(double PocketFacts::*value, PocketGroup group) {
  double total = 0;
  for (const PocketFacts* facts : group) total += WeightOf(*facts);

  std::vector<WeightedPocket> ranked;
  for (const PocketFacts* facts : group) {
    // The total also counts pockets without a number, so the shares may add up to less than 1. If
    // the total is zero, no pocket passes the weight test and nothing is divided. NaN has to go
    // before the sort, which needs a consistent order.
    if (WeightOf(*facts) > 0 && !std::isnan(facts->*value)) ranked.push_back({facts, WeightOf(*facts) / total});
  }
  std::ranges::stable_sort(ranked, {}, [&](const WeightedPocket& pocket) { return pocket.Facts->*value; });
  return ranked;
}

}  // namespace quandrel
