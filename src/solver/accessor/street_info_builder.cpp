/*
 * Turns the stored reach, values and strategy of one node into the weights, equities, EVs and
 * averages shown for it. The constructor finds the street once, and with a null street nothing is
 * read from the accessor. Raw vectors and weights go through a cache, while the later answers are
 * computed anew on each call. Weights come from the opponent's reach, and equities and EVs depend
 * on them.
 */
#include "solver/accessor/street_info_builder.h"

#include <algorithm>
#include <limits>

#include "calculator/node_values.h"
#include "static/street/street_values.h"

namespace quandrel {

StreetInfoBuilder::StreetInfoBuilder(const ISolverAccessor& accessor, const StructureMeta& node, Runouts runouts)
    : accessor_(accessor),
      node_(node),
      runouts_(runouts),
      street_(accessor.Static()->Streets().Find(runouts, node.Phase)) {}

template <class T, class Read>
const std::optional<T>& StreetInfoBuilder::Remember(Cached<T>& cached, Read read) const {
  // The outer optional is filled even when the answer is none, so missing data is looked up once
  // and not on every call. A read that throws leaves it empty, and the next call tries again.
  if (!cached) cached.emplace(street_ ? read() : std::nullopt);
  return *cached;
}

const std::optional<Cumulative>& StreetInfoBuilder::GetCumulative(Owner owner) {
  return Remember(cumulatives_[owner], [&] { return accessor_.GetCumulative(node_, owner, runouts_); });
}

const std::optional<Counterfactual>& StreetInfoBuilder::GetCounterfactual(Owner owner) {
  return Remember(counterfactuals_[owner], [&] { return accessor_.GetCounterfactual(node_, owner, runouts_); });
}

const std::optional<LocalRanges>& StreetInfoBuilder::GetStrategy() {
  return Remember(strategy_, [&] { return node_.Owner ? accessor_.GetStrategy(node_, runouts_) : std::nullopt; });
}

const std::optional<PocketWeights>& StreetInfoBuilder::GetWeights(Owner owner) {
  return Remember(weights_[owner], [&]() -> std::optional<PocketWeights> {
    // `street_` needs no test here, since `Remember` runs this only with a street. IP's weights
    // come from OOP's reach, and the other way round.
    if (!street_->StaticData() || !GetCumulative(Opponent(owner))) return std::nullopt;
    return ComputeValues(*street_, *GetCumulative(Opponent(owner)), owner);
  });
}

std::optional<PocketWeights> StreetInfoBuilder::GetFullWeights(Owner owner) {
  if (!GetCumulative(owner) || !GetWeights(owner)) return std::nullopt;
  return ComputeFullWeights(*street_, *GetCumulative(owner), *GetCumulative(Opponent(owner)), owner);
}

std::optional<Equities> StreetInfoBuilder::GetEquities(Owner owner) {
  if (!GetWeights(owner)) return std::nullopt;
  return ComputeEquities(*street_, *GetCumulative(Opponent(owner)), owner);
}

std::optional<EvsInternal> StreetInfoBuilder::GetEvsInternal(Owner owner) {
  if (!GetCounterfactual(owner) || !GetWeights(owner)) return std::nullopt;
  EvsInternal evs(street_->RangeSize(owner));
  std::ranges::transform(*GetCounterfactual(owner), *GetWeights(owner), evs.begin(), [](float value, float weight) {
    // Dividing by the weight gives the value per unit of opposing reach: a value of 3 at weight
    // 1.5 gives 2. Weight 0 has no such ratio.
    return weight == 0 ? std::numeric_limits<float>::quiet_NaN() : value / weight;
  });
  return evs;
}

std::optional<Evs> StreetInfoBuilder::GetEvs(Owner owner) {
  const std::optional<EvsInternal> evs = GetEvsInternal(owner);
  if (!evs) return std::nullopt;
  return ToEvs(*evs, node_, owner, accessor_.Static()->GetBuilder()->StructureEvs);
}

float StreetInfoBuilder::Average(Owner owner, const std::vector<float>* values) {
  const std::optional<PocketWeights> weights = GetFullWeights(owner);
  if (!values || !weights) return std::numeric_limits<float>::quiet_NaN();
  return WeightedAverage(street_->Pockets(owner), *weights, *values);
}

std::optional<std::vector<float>> StreetInfoBuilder::GetStrategyAggregated() {
  // The order matters: runouts without a street give none even at a node where nobody acts, and
  // the throw comes before anything is read.
  if (!street_) return std::nullopt;
  if (!node_.Owner) throw InvalidOperationException("Nobody acts at the node " + node_.Code);
  if (!GetStrategy()) return std::nullopt;

  const StreetPockets& pockets = street_->Pockets(*node_.Owner);
  const auto weights = street_->StaticData() ? GetFullWeights(*node_.Owner) : PocketWeights(pockets.Count(), 1.0f);
  if (!weights) return std::nullopt;
  std::vector<float> frequencies;
  for (const LocalRange& action : GetStrategy()->Rows)
    frequencies.push_back(WeightedAverage(pockets, *weights, action));
  return frequencies;
}

}  // namespace quandrel
