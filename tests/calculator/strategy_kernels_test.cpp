/*
 * Runs the strategy kernels on small random decisions, once per vector target, and compares the
 * results bit for bit with plain loops. Each check gets two equal decisions: the kernel changes
 * one, and the other, left untouched, supplies the expected numbers. Slots tie each action to a
 * row of values or reach, and most kernels write their result into row 2.
 */
#include "calculator/strategy_kernels.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include "support/vector_targets.h"

namespace quandrel {
namespace {

// Not a multiple of a vector width: with 8 or 16 floats per vector, 5 pockets remain at the end of
// a row.
constexpr int kPockets = 37;

/// A decision with random regrets and rows, and the plain arithmetic that the kernels must match bit for bit.
struct Decision {
  // The sizes come from the member, which is declared first and so already filled; the parameter
  // has been moved from by then.
  explicit Decision(std::vector<int> slots)
      : Slots(std::move(slots)),
        Regret(static_cast<int>(Slots.size()), kPockets),
        Rows(6, kPockets),
        IsFree(1, kPockets) {
    // The fixed seed makes two decisions with the same slots identical, which the comparisons rely
    // on.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (int pocket = 0; pocket < kPockets; ++pocket) {
      // Among them pockets without any regret, and pockets whose regrets are denormal.
      const float scale = std::array{0.0f, 1.0f, 1e-40f, 100.0f, 1.0f}[pocket % 5];
      for (int action = 0; action < Regret.Count(); ++action)
        Regret[action][pocket] = scale * std::max(0.0f, uniform(random));
      for (int row = 0; row < Rows.Count(); ++row) Rows[row][pocket] = uniform(random);
      // Every third pocket, starting with pocket 0, is locked.
      IsFree[0][pocket] = pocket % 3 != 0;
    }
  }

  // Points into this object, so a kernel that updates regrets through it changes this decision.
  Regrets View() { return {Regret.Row(0), PaddedSize(kPockets), IsFree.Row(0)}; }

  float Probability(int action, int pocket) const {
    float sum = 0;
    for (int other = 0; other < Regret.Count(); ++other) sum += Regret[other][pocket];
    // Without regret the split is even over all actions, including those without a row: five
    // actions give 1 / 5 each.
    return sum == 0 ? 1.0f / static_cast<float>(Slots.size()) : Regret[action][pocket] / sum;
  }

  template <class Fold>
  float Reduce(int pocket, float result, Fold fold) const {
    // An action with a negative slot adds nothing, though its regret still counts in the sum that
    // the probabilities divide by. The order of the actions matters for matching floats exactly.
    for (int action = 0; action < Regret.Count(); ++action) {
      if (Slots[action] >= 0) result = fold(result, Rows[Slots[action]][pocket], Probability(action, pocket));
    }
    return result;
  }

  float Value(int pocket) const {
    return Reduce(pocket, 0, [](float sum, float value, float probability) { return sum + value * probability; });
  }

  std::vector<int> Slots;
  ContentSet Regret, Rows, IsFree;
};

template <class Check>
void ForEachDecision(std::initializer_list<std::vector<int>> cases, Check check) {
  ForEachVectorTarget([&] {
    for (const std::vector<int>& slots : cases) {
      SCOPED_TRACE(testing::PrintToString(slots));
      Decision actual(slots);
      check(Decision(slots), actual);
    }
  });
}

// Results go to row 2, which is also the first action's input except in the case that starts with
// -1, so a kernel must read it before overwriting it.
const std::initializer_list<std::vector<int>> kAddUps = {{2}, {2, 0}, {2, 5, 1}, {-1, 5, 1}, {2, 0, -1, 3, 4}};

TEST(StrategyKernels, SplitTheReachByRegretMatching) {
  // The first `kept` rows hold their reach already: they are weighted as they are, and the source is read before any
  // row is written, even when it is one of them.
  for (const size_t kept : {0, 1, 2, 9}) {
    SCOPED_TRACE(kept);
    ForEachDecision({{2}, {2, 0}, {3, 5, 1}, {2, 0, 1, 3, 4}}, [&](const Decision& before, Decision& actual) {
      ApplyProbabilities(actual.View(), 2, actual.Slots, kept, actual.Rows);
      for (size_t action = 0; action < actual.Slots.size(); ++action) {
        const int slot = actual.Slots[action];
        // With slots {3, 5, 1} and one kept row, row 3 is weighted as it stands while rows 5 and 1
        // receive row 2 times their probability. A count of 9 keeps them all.
        const int from = action < kept ? slot : 2;
        for (int i = 0; i < kPockets; ++i) {
          ASSERT_EQ(actual.Rows[slot][i], before.Rows[from][i] * before.Probability(static_cast<int>(action), i));
        }
      }
    });
  }
}

TEST(StrategyKernels, UpdateOnlyTheRegretsOfFreePockets) {
  ForEachDecision(kAddUps, [](const Decision& before, Decision& actual) {
    Aggregate(actual.View(), RegretUpdate{.Weight = 3, .Factor = 1.5f}, actual.Slots, 2, actual.Rows);
    for (int i = 0; i < kPockets; ++i) {
      const float node = before.Value(i);
      ASSERT_EQ(actual.Rows[2][i], node);
      for (int action = 0; const int slot : actual.Slots) {
        float regret = before.Regret[action][i];
        if (slot >= 0 && before.IsFree[0][i] == 1) {
          const float value = before.Rows[slot][i];
          // The factor scales the old regret only when the action does not fall below the node.
          // Old regret 2 and node 0.2: value 0.5 gives 0.9 + 3 = 3.9, value 0.1 gives -0.3 + 2 =
          // 1.7.
          regret = std::max(0.0f, (value - node) * 3 + regret * (value < node ? 1 : 1.5f));
        }
        ASSERT_EQ(actual.Regret[action++][i], regret);
      }
    }
  });
}

TEST(StrategyKernels, BestResponseLeavesLockedPocketsToTheirStrategy) {
  ForEachDecision(kAddUps, [](const Decision& before, Decision& actual) {
    AggregateBestResponse(actual.View(), actual.Slots, 2, actual.Rows);
    for (int i = 0; i < kPockets; ++i) {
      // Rows are drawn from -1 upwards, so -1 is a start that no value falls below.
      const float best = before.Reduce(i, -1, [](float most, float value, float) { return std::max(most, value); });
      ASSERT_EQ(actual.Rows[2][i], before.IsFree[0][i] == 1 ? best : before.Value(i));
    }
  });
}

TEST(StrategyKernels, VillainsActionsAreSummed) {
  ForEachDecision(kAddUps, [](const Decision& before, Decision& actual) {
    // Neither regrets nor locks are passed: this is a plain sum of the rows that exist.
    AddRows(actual.Slots, 2, actual.Rows);
    for (int i = 0; i < kPockets; ++i) {
      ASSERT_EQ(actual.Rows[2][i], before.Reduce(i, 0, [](float sum, float value, float) { return sum + value; }));
    }
  });
}

}  // namespace
}  // namespace quandrel
