#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "static/street/street.h"
#include "static/street/street_locator_lite.h"
#include "static/tree/phase_container.h"
#include "utilities/concurrency/control_token.h"

namespace quandrel {

/// The tree of streets of a work, from its flop down, with their showdown data. It is immutable.
class StreetLocator {
 public:
  /// Builds the boards in parallel on the work's runner. `previous` may be null; if it is of the same spot, it is the
  /// answer when it fixes the same cards, and else lends its boards.
  static std::shared_ptr<const StreetLocator> Run(const StreetLocatorLite& lite,
                                                  std::shared_ptr<const StreetLocator> previous,
                                                  const ControlToken& token);

  StreetLocator(const StreetLocator&) = delete;

  const Street& Root() const { return streets_.front(); }

  /// Each street before its children.
  std::span<const Street> Streets() const { return streets_; }
  const quandrel::RunoutsLocator& RunoutsLocator() const { return *runouts_locator_; }
  std::span<const Street* const> StreetsOf(Phase phase) const { return by_phase_[phase]; }

  /// The street of exactly these runouts; null unless they are the representative of a class.
  const Street* Find(Runouts runouts) const;

  /// The street that a node of this phase lies on; null also when the runouts lack one of its cards.
  const Street* Find(Runouts runouts, Phase phase) const;

  /// The longest pocket list of that player among the streets of the phase.
  int MaxRangeSize(Phase phase, Owner owner) const { return max_range_sizes_[phase][owner]; }

  std::string ToString() const;

 private:
  using MetasByBoard = std::map<CardsSet, std::shared_ptr<const StreetMeta>>;

  StreetLocator(const StreetLocatorLite& lite, const MetasByBoard& known, const ControlToken& token);

  void BuildMetas(const StreetLocatorLite& lite, const MetasByBoard& known, const ControlToken& token);
  void LinkChildren(Street& parent, std::span<const RunoutsNodeConvolution> classes);

  std::shared_ptr<const SolverWork> work_;
  std::shared_ptr<const quandrel::RunoutsLocator> runouts_locator_;
  MetasByBoard metas_;
  std::vector<Street> streets_;
  std::map<Runouts, const Street*> by_runouts_;
  PhaseContainer<std::vector<const Street*>> by_phase_;
  PhaseContainer<Pair<int>> max_range_sizes_;
};

}  // namespace quandrel
