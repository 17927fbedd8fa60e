#pragma once

#include <optional>
#include <string>

#include "domain/json/nullable_list.h"
#include "domain/user/blind_structure.h"
#include "utilities/guid.h"
#include "utilities/record.h"

namespace quandrel {

/// A stored tournament of the user.
struct TournamentDto {
  Guid Id;
  std::optional<std::string> Name;
  std::optional<std::string> Payouts;  ///< The prizes by place, as a compact number list.
  int PokerNetworkId = 0;
  int SpeedId = 0;
  int TypeId = 0;
  std::optional<int> PlayersPerTable;
  int SngPlayerCount = 0;
  int PlayerCountWhenTourneyStops = 0;
  int TournamentCreatorTypeId = 0;
  int TotalChipsSum = 0;
  std::optional<double> PrizePool;
  std::optional<double> KnockoutCoefficient;  ///< The fraction of the prize pool that is paid as bounties.
  bool IsProgressiveKnockout = false;
  std::optional<int> KnockoutsPlacesFrom;
  std::optional<int> KnockoutsPlacesTo;
  std::optional<std::string> DisplayName;
  NullableList<BlindStructureTournamentDto> BlindStructures;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const TournamentDto&) const = default;
  BOOST_DESCRIBE_CLASS(TournamentDto, (),
                       (Id, Name, Payouts, PokerNetworkId, SpeedId, TypeId, PlayersPerTable, SngPlayerCount,
                        PlayerCountWhenTourneyStops, TournamentCreatorTypeId, TotalChipsSum, PrizePool,
                        KnockoutCoefficient, IsProgressiveKnockout, KnockoutsPlacesFrom, KnockoutsPlacesTo, DisplayName,
                        BlindStructures),
                       (), ())
};

}  // namespace quandrel
