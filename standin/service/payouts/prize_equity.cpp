#include "service/payouts/prize_equity.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quandrel {
namespace {

constexpr double kNegligibleChance = 1e-18;

// A clock is silent after this many of its mean times with a negligible chance.
constexpr double kLastRing = 42;

// The samples stand at the times exp(v - exp(-v)) / total chips for evenly spaced v. That spaces them evenly in the
// logarithm of time, where the trapezoid rule converges exponentially, and thins them out before the first ring.
constexpr double kFirstV = -3.6;

// The number of rings rises by one standard deviation in no less than 1.24 / sqrt(players) of v.
double StepOfV(size_t players) { return 1 / std::sqrt(static_cast<double>(players) + 40); }

// Element k is the chance that exactly k of the field have rung by `time`, for k below `limit`.
std::vector<double> RingCountChances(std::span<const double> field, double time, size_t limit) {
  std::vector<double> chances(limit + 1);
  chances[0] = 1;
  size_t low = 0;
  size_t high = 1;  // Only the counts in [low, high) are likely enough to follow.
  for (size_t i = 0; i < field.size() && low < high; ++i) {
    const double silent = std::exp(-field[i] * time);
    const double rung = 1 - silent;
    for (size_t k = high; k > low; --k) chances[k] = chances[k] * silent + chances[k - 1] * rung;
    chances[low] *= silent;
    if (high < limit && chances[high] > kNegligibleChance) ++high;
    chances[high] = 0;
    while (low < high && chances[low] < kNegligibleChance) chances[low++] = 0;
  }
  chances.resize(limit);
  return chances;
}

}  // namespace

PrizeEquity::PrizeEquity(std::span<const double> prizes, std::span<const double> field, double shared_chips) {
  const auto prize = [&](size_t players_ahead) { return players_ahead < prizes.size() ? prizes[players_ahead] : 0; };
  next_to_last_prize_ = prize(field.size());
  last_prize_ = prize(field.size() + 1);

  const size_t paid_counts = std::min(prizes.size(), field.size());
  if (paid_counts == 0) return;
  const double total_chips = std::accumulate(field.begin(), field.end(), shared_chips);
  const double last_time = kLastRing / std::ranges::min(field);
  const double step = StepOfV(field.size());
  for (double v = kFirstV, time = 0; time < last_time; v += step) {
    time = std::exp(v - std::exp(-v)) / total_chips;
    const double width = time * (1 + std::exp(-v)) * step;
    const std::vector<double> chances = RingCountChances(field, time, paid_counts);
    if (std::ranges::max(chances) == 0) break;
    Sample& sample = samples_.emplace_back(Sample{time, 0, 0});
    for (size_t k = 0; k < paid_counts; ++k) {
      sample.GainAhead += width * chances[k] * (prize(k) - next_to_last_prize_);
      sample.GainBehind += width * chances[k] * (prize(k + 1) - last_prize_);
    }
  }
}

std::array<double, 2> PrizeEquity::Of(double first_stack, double second_stack) const {
  double first_gain = 0;
  double second_gain = 0;
  for (const Sample& sample : samples_) {
    const double first_silent = std::exp(-first_stack * sample.Time);
    const double second_silent = std::exp(-second_stack * sample.Time);
    const double lead = sample.GainAhead - sample.GainBehind;
    first_gain += first_silent * (sample.GainBehind + second_silent * lead);
    second_gain += second_silent * (sample.GainBehind + first_silent * lead);
  }
  // Behind the whole field, the two would play for the last two prizes in proportion to their chips.
  const double per_chip = (next_to_last_prize_ - last_prize_) / (first_stack + second_stack);
  return {last_prize_ + first_stack * (per_chip + first_gain), last_prize_ + second_stack * (per_chip + second_gain)};
}

}  // namespace quandrel
