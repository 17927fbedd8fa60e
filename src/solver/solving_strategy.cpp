/*
 * Gives each CFR iteration its step: a running weight, which is the product of all band factors so
 * far, and a regret factor that does not fall below 1. The band depends on the iteration number,
 * which is divided by 1.5 for large trees. The caller passes its own count, so a step that is
 * skipped or repeated raises an exception.
 */
#include "solver/solving_strategy.h"

#include <algorithm>
#include <array>

#include "utilities/preconditions.h"

namespace quandrel {
namespace {

/// Each iteration of a band multiplies the weight by its factor.
struct Band {
  float Last;
  float Factor;
};

constexpr std::array<Band, 7> kOpeningBands = {
    {{10, 1.5f}, {20, 1.05f}, {30, 1.03f}, {40, 1.02f}, {50, 1.01f}, {60, 1.005f}, {100, 1}}};
constexpr Band kPlainDecay = {199, 0.99f};
constexpr Band kBigTasksDecay = {150, 0.99f};

constexpr int kBigTaskNodes = 5000;

}  // namespace

SolvingStrategy::SolvingStrategy(Schedule schedule, int node_count)
    : schedule_(schedule), size_koefficient_(schedule == Schedule::BigTasks && node_count > kBigTaskNodes ? 1.5f : 1) {}

RegretUpdate SolvingStrategy::Advance(int time) {
  Preconditions::Equal(time_, time, "time");
  // Counting comes before the lookup, so the first iteration is at position 1.
  ++time_;
  const float factor = BandFactor();
  weight_ *= factor;
  return {.Weight = weight_, .Factor = std::max(1.0f, factor)};
}

void SolvingStrategy::Reset() {
  time_ = 0;
  weight_ = 1;
}

float SolvingStrategy::BandFactor() const {
  // With `BigTasks` and 6000 nodes, iteration 15 is at position 10 and still gets 1.5, while
  // iteration 16 is past it and gets 1.05.
  const float position = static_cast<float>(time_) / size_koefficient_;
  for (const Band band : kOpeningBands) {
    if (position <= band.Last) return band.Factor;
  }
  const Band decay = schedule_ == Schedule::Plain ? kPlainDecay : kBigTasksDecay;
  return position <= decay.Last ? decay.Factor : 1;
}

std::string SolvingStrategy::ToString() const {
  if (schedule_ == Schedule::Plain) return ToStringHelper("CfrPlusAggressiveSolvingStrategy").ToString();
  return ToStringHelper("CfrPlusAggressiveForBigTasksSolvingStrategy")
      .AddNamed("SizeKoefficient", size_koefficient_)
      .ToString();
}

}  // namespace quandrel
