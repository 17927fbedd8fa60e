#include "domain/parser/hand_history.h"

#include "domain/json/dto.h"

namespace quandrel {

HandHistoryDto HandHistoryDto::FromJson(const Json& node) {
  auto hand = ReadMembers<HandHistoryDto>(node);
  hand.When = hand.When.value_or(DateTime());
  hand.HasSmallBlind = hand.HasSmallBlind.value_or(false);
  hand.IsPartialHistory = hand.IsPartialHistory.value_or(false);
  return hand;
}

}  // namespace quandrel
