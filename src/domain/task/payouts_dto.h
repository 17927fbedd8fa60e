#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/pair_dto.h"
#include "domain/task/payouts.h"

namespace quandrel {

/// The JSON form of `Payouts`.
struct PayoutsDto {
  std::optional<PairIntDto> Positions;
  std::optional<std::vector<double>> StacksOnTheTable;
  std::optional<std::vector<double>> BetsOnTheTable;
  std::optional<std::vector<double>> StacksOnOtherTables;
  std::optional<std::string> Places;  ///< See `FormatNumbers`.
  std::optional<double> Knockout;
  std::optional<std::vector<double>> ProgressiveKnockouts;
  std::optional<int> KnockoutsPlacesFrom;
  std::optional<int> KnockoutsPlacesTo;
  std::optional<std::string> KnockoutsModel;
  std::optional<std::string> ProgressiveKnockoutsModel;

  /// Neither conversion validates. An unknown model name means `Auto`.
  static PayoutsDto FromPayouts(const Payouts& payouts);
  Payouts ToPayouts() const;

  /// 100, 50, 50, 30 gives "100;50*2;30". Rounds to six decimals and drops trailing zeros; none for no values.
  static std::optional<std::string> FormatNumbers(std::span<const double> values);

  /// Reads what `FormatNumbers` writes, up to a million values. Raises `ArgumentException` for anything else.
  static std::vector<double> ParseNumbers(std::string_view text);

  bool IsKnockout() const { return Knockout.has_value(); }
  bool IsEmpty() const { return !Places && !Knockout && !ProgressiveKnockouts; }

  /// Raises `PreconditionException` unless the members fit together.
  void Validate() const;

  /// This table in the other's tournament, which gives the other tables, the prizes and the kind of bounties.
  /// Players without a progressive bounty get `bounty_per_player`, or 1.
  PayoutsDto MergeWith(const PayoutsDto& other, std::optional<double> bounty_per_player) const;

  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const PayoutsDto&) const = default;
  BOOST_DESCRIBE_CLASS(PayoutsDto, (),
                       (Positions, StacksOnTheTable, BetsOnTheTable, StacksOnOtherTables, Places, Knockout,
                        ProgressiveKnockouts, KnockoutsPlacesFrom, KnockoutsPlacesTo, KnockoutsModel,
                        ProgressiveKnockoutsModel),
                       (), ())
};

}  // namespace quandrel
