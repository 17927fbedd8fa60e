#include "service/payouts/prize_equity.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

namespace quandrel {
namespace {

// The model as it is defined: each place goes to one of the players left, in proportion to their chips.
double ExactEquity(std::span<const double> prizes, const std::vector<double>& stacks) {
  if (prizes.empty()) return 0;
  if (stacks.size() == 1) return prizes[0];
  const double total = std::accumulate(stacks.begin(), stacks.end(), 0.0);
  double equity = stacks[0] / total * prizes[0];
  for (size_t other = 1; other < stacks.size() && prizes.size() > 1; ++other) {
    std::vector<double> left = stacks;
    left.erase(left.begin() + static_cast<int>(other));
    if (stacks[other] > 0) equity += stacks[other] / total * ExactEquity(prizes.subspan(1), left);
  }
  return equity;
}

void ExpectExact(const std::vector<double>& prizes, const std::vector<double>& field, double first, double second) {
  const auto exact = [&](std::vector<double> stacks) {
    stacks.insert(stacks.end(), field.begin(), field.end());
    return ExactEquity(prizes, stacks);
  };
  const auto equities = PrizeEquity(prizes, field, first + second).Of(first, second);
  EXPECT_NEAR(equities[0], exact({first, second}), 1e-10 * prizes[0]);
  EXPECT_NEAR(equities[1], exact({second, first}), 1e-10 * prizes[0]);
}

TEST(PrizeEquityTest, MatchesTheExactRecursion) {
  std::mt19937 random(7);
  const auto stack = [&] { return std::pow(10, std::uniform_real_distribution(-1.0, 5.0)(random)); };
  for (int others = 0; others <= 6; ++others) {
    std::vector<double> prizes;
    for (int paid = 1; paid <= others + 3; ++paid) {
      SCOPED_TRACE(testing::Message() << others << " others, " << paid << " paid");
      prizes.push_back(100.0 / paid);
      std::vector<double> field(others);
      std::ranges::generate(field, stack);
      const double first = stack();
      ExpectExact(prizes, field, first, stack());
      ExpectExact(prizes, field, first, 0);
      ExpectExact(prizes, std::vector<double>(others, first), first, first);
    }
  }
}

TEST(PrizeEquityTest, ServesALargeField) {
  std::vector<double> field(598);
  for (size_t i = 0; i < field.size(); ++i) field[i] = 1000 * std::pow(10, std::sin(i));
  ExpectExact({100, 60}, field, 5000, 300);

  // With prizes that fall by one a place, a player earns one for each other player they outlast.
  std::vector<double> prizes(field.size() + 1);
  std::iota(prizes.rbegin(), prizes.rend(), 1);
  double outlasted = 5000.0 / 5300;
  for (const double stack : field) outlasted += 5000 / (5000 + stack);
  EXPECT_NEAR(PrizeEquity(prizes, field, 5300).Of(5000, 300)[0], outlasted, 1e-8);

  // A satellite has the sharpest step, and equal stacks share its seats equally.
  const PrizeEquity satellite(std::vector<double>(480, 1), std::vector<double>(598, 1000), 2000);
  EXPECT_NEAR(satellite.Of(1000, 1000)[0], 0.8, 1e-10);
}

}  // namespace
}  // namespace quandrel
