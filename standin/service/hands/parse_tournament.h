#pragma once

#include <string_view>

#include "domain/user/tournament.h"

namespace quandrel {

/// Reads the name, the field and the prizes of a tournament summary. The result is not stored, and has no id.
/// Raises `ArgumentException` unless the text lists the prizes from the first place on.
TournamentDto ParseTournament(std::string_view text);

}  // namespace quandrel
