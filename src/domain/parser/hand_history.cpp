/*
 * Reads a parsed hand from JSON and prints its members over several lines.
 */
#include "domain/parser/hand_history.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel {

HandHistoryDto HandHistoryDto::FromJson(const Json& node) {
  auto hand = ReadMembers<HandHistoryDto>(node);
  // Filling these in makes a hand that lacked them equal to one that spelled out the defaults.
  hand.When = hand.When.value_or(DateTime());
  hand.HasSmallBlind = hand.HasSmallBlind.value_or(false);
  hand.IsPartialHistory = hand.IsPartialHistory.value_or(false);
  return hand;
}

std::string HandHistoryDto::ToStringMultilined(std::string_view indent) const {
  return MembersMultilined(*this, indent);
}

}  // namespace quandrel
