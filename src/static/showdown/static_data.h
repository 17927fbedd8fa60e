#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "static/showdown/leaf_kernels.h"
#include "static/street/street_meta_lite.h"
#include "static/work/static_data_mode.h"

namespace quandrel {

/// All that the value of a leaf depends on besides the reach and the payoffs: who can meet whom on a board, and who
/// wins. Values are sums over the runouts to come. Any number of threads may evaluate at once.
class IStaticData {
 public:
  virtual ~IStaticData() = default;

  /// Folds: `TieEv` × the reach that each of the hero's pockets can meet.
  void EvaluateWeights(const Leaves& leaves, Owner hero) const;

  /// Showdowns.
  virtual void EvaluateConfrontation(const Leaves& leaves, Owner hero) const = 0;

  /// The reach that each of the hero's pockets can meet, for one vector. Unlike the vector kernel it sums in double, so
  /// a pocket that blocks the whole of the reach gets zero and not a rounding error.
  std::vector<float> FacingWeights(std::span<const float> reach, Owner hero) const;

  /// Starts to fetch what the hero's leaves will read.
  void PrefetchFor(Owner hero) const;

  /// How the hero's leaves are swept on this board.
  const SweepPlan& Plan(Owner hero) const { return plans_[hero]; }

  /// How many of the owner's last pockets nothing beats. Only the river has any.
  virtual int UnbeatenCount(Owner /*owner*/) const { return 0; }

  virtual std::string ToString() const = 0;

 protected:
  explicit IStaticData(const StreetMetaLite& lite);

  CardRemoval CardsFor(Owner hero) const { return {cards_[hero], cards_[Opponent(hero)], is_counted_}; }

  CardsSet board_;
  Pair<SweepPlan> plans_;  ///< By hero; made by the derived class.

 private:
  Pair<std::vector<PocketCards>> cards_;
  bool is_counted_;
  float runouts_;  ///< The ordered runouts that a pair of pockets leaves: 1980, 44 or 1.
};

/// On a full board, where a showdown is one sweep over the two sorted lists.
class StaticDataRiver final : public IStaticData {
 public:
  explicit StaticDataRiver(const StreetMetaLite& lite);

  void EvaluateConfrontation(const Leaves& leaves, Owner hero) const override;
  int UnbeatenCount(Owner owner) const override;

  std::string ToString() const override;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  Pair<std::vector<Power>> powers_;
};

/// On a flop or a turn, where a showdown is a product with the counts of won and lost runouts.
class StaticData final : public IStaticData {
 public:
  StaticData(const StreetMetaLite& lite, StaticDataMode mode);

  /// Payoffs whose win and loss differ in size need a mode with the outcome matrices.
  void EvaluateConfrontation(const Leaves& leaves, Owner hero) const override;

  std::string ToString() const override;

 private:
  struct OutcomeMatrices {
    RunoutMatrix Win;
    RunoutMatrix Lose;  ///< Negative counts.
  };

  StaticDataMode mode_;
  Pair<std::optional<RunoutMatrix>> confrontation_;  ///< Wins less losses.
  Pair<std::optional<OutcomeMatrices>> outcome_;
};

}  // namespace quandrel
