/*
 * Searches the subsets of bet amounts by brute force for the one with the lowest score. The score
 * adds the weight that the chosen amounts leave uncovered to a fixed price for each of them, so a
 * further amount is taken only when it covers more than it costs. `CreateSteps` stands apart and
 * ranks by weight alone.
 */
#include "engine/sizing/tree_sizeing_chooser.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

#include "utilities/preconditions.h"

namespace quandrel {
namespace {

/// All subsets of at most `max_size` indices below `count`, by size and then in lexicographic order.
std::vector<std::vector<int>> Candidates(int count, size_t max_size) {
  // Starts from the empty set and extends earlier sets: count 3 and size 2 give {}, {0}, {1}, {2},
  // {0,1}, {0,2}, {1,2}.
  std::vector<std::vector<int>> sets(1);
  for (size_t next = 0; next < sets.size() && sets[next].size() < max_size; ++next) {
    // A copy, since growing `sets` may move its elements.
    const std::vector<int> start = sets[next];
    for (int index = start.empty() ? 0 : start.back() + 1; index < count; ++index) {
      sets.emplace_back(start).push_back(index);
    }
  }
  return sets;
}

}  // namespace

TreeSizeingChooser::Choice TreeSizeingChooser::Choose(int count, std::optional<float> base) const {
  QD_GUARD(NonNegative, count);
  const float step_cost = base.value_or(TotalWeight()) * StepCost;
  Choice best{.Score = std::numeric_limits<float>::max()};
  for (const std::vector<int>& chosen : Candidates(std::ssize(Amounts), count)) {
    // Sets of the full count are exempt, so there is a result even when more amounts are important
    // than may be chosen.
    if (std::ssize(chosen) < count && !HasAllImportant(chosen)) continue;
    const float score = Cost(chosen) + static_cast<float>(chosen.size()) * step_cost;
    // Strictly less, so that the earlier set wins a tie.
    if (score < best.Score) best = {chosen, score};
  }
  return best;
}

std::vector<int> TreeSizeingChooser::CreateSteps(int count) const {
  std::vector<int> order(Weights.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, std::greater(), [this](int index) { return Weights[index]; });
  order.resize(std::clamp<std::ptrdiff_t>(count, 0, std::ssize(order)));
  return order;
}

float TreeSizeingChooser::TotalWeight() const {
  return static_cast<float>(std::accumulate(Weights.begin(), Weights.end(), 0.0));
}

float TreeSizeingChooser::Cost(std::span<const int> chosen) const {
  float cost = 0;
  for (size_t i = 0; i < Amounts.size(); ++i) {
    float residual = Weights[i];
    for (const int index : chosen) {
      const float a = Amount + Amounts[index];
      const float b = Amount + Amounts[i];
      // With `Amount` 100, slope 2 and amounts 50 and 100, the ratio is 200 / 150, so a third of
      // the weight is left.
      residual *= 1 - std::max(Slope - (a > b ? a / b : b / a), 0.0f);
    }
    cost += (i == 0 || i + 1 == Amounts.size() ? 1 + SideBonus : 1) * residual;
  }
  return cost;
}

bool TreeSizeingChooser::HasAllImportant(std::span<const int> chosen) const {
  for (int i = 0; i < std::ssize(Important); ++i) {
    // Relies on `chosen` being ascending, as `Candidates` builds it.
    if (Important[i] && !std::ranges::binary_search(chosen, i)) return false;
  }
  return true;
}

std::string TreeSizeingChooser::ToString() const {
  return ToStringHelper("TreeSizeingChooser")
      .AddNamed("Amounts", Amounts)
      .AddNamed("Amount", Amount)
      .AddNamed("Weights", Weights)
      .AddNamed("Slope", Slope)
      .AddNamed("StepCost", StepCost)
      .AddNamed("SideBonus", SideBonus)
      .AddNamed("Important", Important.empty() ? std::nullopt : std::optional(Important))
      .AddNamed("Verbose", Verbose)
      .ToString();
}

}  // namespace quandrel
