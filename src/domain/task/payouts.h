#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/enum_names.h"
#include "utilities/pair.h"

namespace quandrel {

struct QuandrelSettings;
struct SolverTask;

/// How flat bounties are valued.
enum class KnockoutsModel { Auto, Flat, Proportional };
BOOST_DESCRIBE_ENUM(KnockoutsModel, Auto, Flat, Proportional)

/// How progressive bounties are valued.
enum class ProgressiveKnockoutsModel { Auto, TrueBounty, Proportional };
BOOST_DESCRIBE_ENUM(ProgressiveKnockoutsModel, Auto, TrueBounty, Proportional)

/// The finishing places that go with the knockout bounties.
struct PlacesRange {
  int From = 0;
  int To = 0;

  std::string ToString() const;

  bool operator==(const PlacesRange&) const = default;
  BOOST_DESCRIBE_CLASS(PlacesRange, (), (From, To), (), ())
};

/// What chips are worth in a tournament: who is left, the prizes and the bounties.
struct Payouts {
  std::optional<Pair<int>> Positions;    ///< The two players' seats.
  std::vector<double> StacksOnTheTable;  ///< By seat: before the bets when those are listed, else behind them.
  std::vector<double> BetsOnTheTable;    ///< By seat, or empty.
  std::vector<double> StacksOnOtherTables;
  std::vector<double> Places;                ///< The prizes, first place first.
  std::optional<double> Knockout;            ///< The flat bounty on each head.
  std::vector<double> ProgressiveKnockouts;  ///< The bounty on each player, those at this table first.
  std::optional<PlacesRange> KnockoutsPlacesRange;
  quandrel::KnockoutsModel KnockoutsModel = quandrel::KnockoutsModel::Auto;
  quandrel::ProgressiveKnockoutsModel ProgressiveKnockoutsModel = quandrel::ProgressiveKnockoutsModel::Auto;

  bool WithPlaces() const { return !Places.empty(); }
  bool IsKnockout() const { return Knockout.has_value(); }
  bool IsProgressiveKnockouts() const { return !ProgressiveKnockouts.empty(); }

  /// The players left at all tables.
  size_t PlayerCount() const { return StacksOnTheTable.size() + StacksOnOtherTables.size(); }

  /// The money at stake: prizes and bounties.
  double Total() const;

  /// Raises `PreconditionException` unless the table is sound, within the settings' limits and agrees with the task.
  void Validate(const SolverTask& task, const QuandrelSettings& settings) const;

  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const Payouts&) const = default;
  BOOST_DESCRIBE_CLASS(Payouts, (),
                       (Positions, StacksOnTheTable, BetsOnTheTable, StacksOnOtherTables, Places, Knockout,
                        ProgressiveKnockouts, KnockoutsPlacesRange, KnockoutsModel, ProgressiveKnockoutsModel),
                       (), ())
};

}  // namespace quandrel
