#pragma once

#include <optional>
#include <vector>

#include "solver/accessor/solver_accessor.h"
#include "static/street/street.h"

namespace quandrel {

/// Works out what users are shown of one node on one runout. It is for one thread, and reads each stored vector once.
///
/// Every answer has a value for each of the owner's pockets on the node's street. It is none when the runouts lead to
/// no such street, when the street has no showdown data, or when the accessor lacks what it is made from.
class StreetInfoBuilder {
 public:
  /// `runouts` is the representative of its class. The accessor and the node must outlive the builder.
  StreetInfoBuilder(const ISolverAccessor& accessor, const StructureMeta& node, Runouts runouts);

  /// Null when the runouts lead to none.
  const Street* GetStreet() const { return street_; }

  /// As the accessor has them. They need no showdown data.
  const std::optional<Cumulative>& GetCumulative(Owner owner);
  const std::optional<Counterfactual>& GetCounterfactual(Owner owner);
  const std::optional<LocalRanges>& GetStrategy();

  /// The opponent's reach that each pocket can meet.
  const std::optional<PocketWeights>& GetWeights(Owner owner);

  /// The weights times the owner's own reach.
  std::optional<PocketWeights> GetFullWeights(Owner owner);

  /// NaN for a pocket that meets nobody.
  std::optional<Equities> GetEquities(Owner owner);
  std::optional<EvsInternal> GetEvsInternal(Owner owner);
  std::optional<Evs> GetEvs(Owner owner);

  /// The average of per-pocket values over the owner's range, by its full weights. NaN without values or weights.
  template <ValueKind kKind>
  float Average(Owner owner, const std::optional<PocketValues<kKind>>& values) {
    return Average(owner, values ? &*values : nullptr);
  }

  /// How often the whole range takes each action; NaN where it has no weight. Without showdown data all pockets weigh
  /// alike. Raises `InvalidOperationException` at a node where nobody acts.
  std::optional<std::vector<float>> GetStrategyAggregated();

 private:
  /// Empty until the answer, which may be none, is known.
  template <class T>
  using Cached = std::optional<std::optional<T>>;

  template <class T, class Read>
  const std::optional<T>& Remember(Cached<T>& cached, Read read) const;

  float Average(Owner owner, const std::vector<float>* values);

  const ISolverAccessor& accessor_;
  const StructureMeta& node_;
  Runouts runouts_;
  const Street* street_;
  Pair<Cached<Cumulative>> cumulatives_;
  Pair<Cached<Counterfactual>> counterfactuals_;
  Pair<Cached<PocketWeights>> weights_;
  Cached<LocalRanges> strategy_;
};

}  // namespace quandrel
