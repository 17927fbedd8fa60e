#pragma once

#include "domain/task/compound_task_key_dto.h"
#include "domain/user/histories_with_meta.h"
#include "service/hands/hand.h"

namespace quandrel {

/// A complete key for the hand's flop. The places of `info` apply to a tournament, its rake to a cash game.
/// Raises `ArgumentException` unless exactly two players see the flop, both with chips behind.
CompoundTaskKeyDto ToKey(const Hand& hand, const PayoutsInfoDto& info);

}  // namespace quandrel
