#pragma once

#include "domain/task/game_history_dto.h"
#include "service/hands/hand.h"

namespace quandrel {

/// The hand as a key carries it, for the host to show and replay.
GameHistoryDto ToGameHistory(const Hand& hand);

}  // namespace quandrel
