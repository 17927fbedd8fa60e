#pragma once

#include <span>

#include "static/content/pocket_values.h"
#include "static/street/street.h"

// What follows for each of `owner`'s pockets on a street from the opponent's reach there. An empty reach stands for the
// weights of that player's range. A street without showdown data meets nobody: weights are 0 and equities NaN.
namespace quandrel {

/// The opponent's reach that the pocket can meet, summed over the runouts to come, and sanitized.
PocketWeights ComputeValues(const Street& street, std::span<const float> opponent_reach, Owner owner);

/// `ComputeValues` times the owner's own reach: how much the pocket counts in an average.
PocketWeights ComputeFullWeights(const Street& street, std::span<const float> own_reach,
                                 std::span<const float> opponent_reach, Owner owner);

/// The pocket's share of the pot at a showdown, ties split; NaN when it meets nobody.
Equities ComputeEquities(const Street& street, std::span<const float> opponent_reach, Owner owner);

inline constexpr float kLeastWeight = 1e-7f;

/// Takes a weight below `kLeastWeight` for 0, and an infinite one for NaN.
float Sanitize(float weight);

/// The equity of a pocket that meets `weight` and beats `net` more of it than it loses to.
float ToEquity(float net, float weight);

/// Over all the pockets that the listed ones stand for. Those of no weight are left out; NaN when that is all of them.
float WeightedAverage(const StreetPockets& pockets, std::span<const float> weights, std::span<const float> values);

}  // namespace quandrel
