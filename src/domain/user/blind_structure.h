#pragma once

#include <optional>

#include "utilities/guid.h"
#include "utilities/record.h"

namespace quandrel {

/// The blind level that a spot is played at.
struct BlindStructureDto {
  std::optional<double> BigBlind;
  std::optional<double> SmallBlind;
  std::optional<double> Ante;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const BlindStructureDto&) const = default;
  BOOST_DESCRIBE_CLASS(BlindStructureDto, (), (BigBlind, SmallBlind, Ante), (), ())
};

/// A stored blind level of a tournament.
struct BlindStructureTournamentDto {
  int Id = 0;           ///< Given by the service.
  Guid TsTournamentId;  ///< `TournamentDto::Id`.
  std::optional<double> BigBlind;
  std::optional<double> SmallBlind;
  std::optional<double> Ante;

  bool operator==(const BlindStructureTournamentDto&) const = default;
  BOOST_DESCRIBE_CLASS(BlindStructureTournamentDto, (), (Id, TsTournamentId, BigBlind, SmallBlind, Ante), (), ())
};

}  // namespace quandrel
