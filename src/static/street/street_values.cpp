/*
 * Turns the opponent's reach on a street into meeting weights and equities for the owner's
 * pockets, and averages values over them. Full weights and equities both build on `ComputeValues`,
 * so the same cutoff for small weights applies to them.
 */
#include "static/street/street_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quandrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives a view, not a copy. The buffer may be longer than the pocket list; just its first
// `RangeSize` entries are used.
std::span<const float> ReachOf(const Street& street, std::span<const float> reach, Owner owner) {
  if (reach.empty()) return street.Meta->Weights[owner];
  Preconditions::AtLeast(reach.size(), street.RangeSize(owner), "weights.Length");
  return reach.first(street.RangeSize(owner));
}

}  // namespace

PocketWeights ComputeValues(const Street& street, std::span<const float> opponent_reach, Owner owner) {
  if (!street.StaticData()) return PocketWeights(street.RangeSize(owner));
  PocketWeights weights(street.StaticData()->FacingWeights(ReachOf(street, opponent_reach, Opponent(owner)), owner));
  std::ranges::transform(weights, weights.begin(), Sanitize);
  return weights;
}

PocketWeights ComputeFullWeights(const Street& street, std::span<const float> own_reach,
                                 std::span<const float> opponent_reach, Owner owner) {
  PocketWeights weights = ComputeValues(street, opponent_reach, owner);
  std::ranges::transform(weights, ReachOf(street, own_reach, owner), weights.begin(), std::multiplies());
  return weights;
}

Equities ComputeEquities(const Street& street, std::span<const float> opponent_reach, Owner owner) {
  ContentSet reach(1, street.RangeSize(Opponent(owner))), net(1, street.RangeSize(owner));
  std::ranges::copy(ReachOf(street, opponent_reach, Opponent(owner)), reach.Row(0));
  const LeafInstruction showdown{.Evs = {.DeltaWinEv = 1, .DeltaLoseEv = 1}};
  if (street.StaticData()) street.StaticData()->EvaluateConfrontation({{&showdown, 1}, reach, net}, owner);

  Equities equities(net.Size());
  // Without showdown data the weights are 0, so `ToEquity` gives NaN whatever `net` holds.
  std::ranges::transform(net[0], ComputeValues(street, opponent_reach, owner), equities.begin(), ToEquity);
  return equities;
}

float Sanitize(float weight) {
  // A NaN fails this test and the next, and so passes through unchanged.
  if (weight < kLeastWeight) return 0;
  return std::isinf(weight) ? kNaN : weight;
}

float ToEquity(float net, float weight) {
  // A pocket that meets 10 with a net of 4 gets (4 / 10 + 1) * 0.5 = 0.7. The clamp cuts off
  // rounding past 0 or 1.
  return weight == 0 ? kNaN : std::clamp((net / weight + 1) * 0.5f, 0.0f, 1.0f);
}

float WeightedAverage(const StreetPockets& pockets, std::span<const float> weights, std::span<const float> values) {
  double sum = 0, total = 0;
  for (int i = 0; i < pockets.Count(); ++i) {
    // The skip matters when the value is NaN: NaN times 0 is NaN and would spoil the whole sum.
    if (weights[i] == 0) continue;
    // Weights 2 and 1, group sizes 1 and 4 and values 3 and 6 give (2 * 3 + 4 * 6) / (2 + 4) = 5.
    const double weight = static_cast<double>(weights[i]) * pockets.GroupSize(i);
    sum += weight * values[i];
    total += weight;
  }
  return total == 0 ? kNaN : static_cast<float>(sum / total);
}

}  // namespace quandrel
