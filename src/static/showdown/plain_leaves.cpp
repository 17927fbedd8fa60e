/*
 * Evaluates fold and showdown leaves in scalar arithmetic, one leaf after another. For folds and
 * river showdowns the planned sweep runs once over a leaf's reach row, and each hero pocket's
 * value then comes from the slots that its reading names and overwrites the target row. Products
 * with a runout matrix add to that row instead, so they have to follow a call that fills it.
 */
#include "static/showdown/plain_leaves.h"

#include <vector>

namespace quandrel {
namespace {

/// The running sums of one leaf's sweep, in the slots of a plan.
class PlainSums {
 public:
  // Slot 0 stays zero and each step opens at most three new slots, hence the size. An addition
  // starts from what an earlier one of its card group left, so the steps must run in order.
  PlainSums(const Leaves& leaves, const LeafInstruction& leaf, const SweepPlan& plan)
      : reach_(leaves.Reach.Row(leaf.Source)), sums_(1 + 3 * plan.Steps.size()) {
    float total = 0;
    for (size_t pocket = 0; pocket < plan.Steps.size(); ++pocket) {
      const SweepPlan::Step& step = plan.Steps[pocket];
      const auto count = [&](float weight, float SweepPlan::Counts::*of) {
        return plan.StepCounts.empty() ? weight : weight * (plan.StepCounts[pocket].*of);
      };
      sums_[step.Total] = total += count(reach_[pocket], &SweepPlan::Counts::Total);
      for (int card = 0; card < 2; ++card) {
        const SweepPlan::Addition& addition = step.ByCard[card];
        const float weight = reach_[addition.Pocket];
        sums_[addition.To] =
            sums_[addition.From] + (plan.StepCounts.empty() ? weight : weight * plan.StepCounts[pocket].ByCard[card]);
      }
    }
  }

  float Facing(const SweepPlan::Sums& slots) const {
    return sums_[slots.Total] - sums_[slots.First] - sums_[slots.Second];
  }
  float Reach(int villain_pocket) const { return villain_pocket < 0 ? 0 : reach_[villain_pocket]; }

 private:
  const float* reach_;
  std::vector<float> sums_;
};

/// Writes `value(sums, reading, evs)` of each of `instructions` for each of the hero's pockets and for the padding.
template <class Value>
void EvaluateEach(const Leaves& leaves, std::span<const LeafInstruction> instructions, const SweepPlan& plan,
                  Value value) {
  for (const LeafInstruction& leaf : instructions) {
    const PlainSums sums(leaves, leaf, plan);
    float* values = leaves.Values.Row(leaf.Target);
    // The sibling's reach is still read from the source row here, so the target must be a
    // different row.
    for (size_t pocket = 0; pocket < plan.Readings.size(); ++pocket)
      values[pocket] = value(sums, plan.Readings[pocket], leaf.Evs);
  }
}

auto FoldValue(float runouts) {
  return [runouts](const PlainSums& sums, const SweepPlan::Reading& pocket, ConfrontationEvs evs) {
    return (sums.Facing(pocket.All) + sums.Reach(pocket.Sibling)) * (evs.TieEv * runouts);
  };
}

}  // namespace

void EvaluateFoldsPlainly(const Leaves& leaves, const SweepPlan& plan, float runouts) {
  EvaluateEach(leaves, leaves.Instructions, plan, FoldValue(runouts));
  EvaluateEach(leaves, leaves.Partners, plan, FoldValue(runouts));
}

void EvaluateRiverShowdownsPlainly(const Leaves& leaves, const SweepPlan& plan) {
  EvaluateEach(leaves, leaves.Instructions, plan,
               [](const PlainSums& sums, const SweepPlan::Reading& pocket, ConfrontationEvs evs) {
                 // Say 5 of the reach loses, 2 ties and 3 wins, and the sibling is 1 of the 2. The
                 // readings give 5, 6 and 9, as the sibling comes to -1 in the last two. That
                 // makes 5 wins, 6 - 9 = -3 for the losses and 9 + 1 = 10 at `TieEv`: the sibling
                 // cancels out of the losses and is added back only for the tie.
                 return sums.Facing(pocket.Beaten) * evs.DeltaWinEv + sums.Facing(pocket.NotWinning) * evs.DeltaLoseEv +
                        sums.Facing(pocket.All) * (evs.TieEv - evs.DeltaLoseEv) +
                        sums.Reach(pocket.Sibling) * evs.TieEv;
               });
  // A full board has a single runout, hence the 1.
  EvaluateEach(leaves, leaves.Partners, plan, FoldValue(1));
}

void AddMatrixProductsPlainly(const Leaves& leaves, const RunoutMatrix& matrix, float ConfrontationEvs::*payoff) {
  for (const LeafInstruction& leaf : leaves.Instructions) {
    const float* reach = leaves.Reach.Row(leaf.Source);
    float* values = leaves.Values.Row(leaf.Target);
    for (int hero = 0; hero < leaves.Values.Size(); ++hero) {
      float sum = 0;
      for (int villain = 0; villain < leaves.Reach.Size(); ++villain)
        sum += static_cast<float>(matrix.At(hero, villain)) * reach[villain];
      values[hero] += sum * (leaf.Evs.*payoff);
    }
  }
}

}  // namespace quandrel
