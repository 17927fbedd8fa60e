/*
 * Turns a hand's player into indented text through the generic walk over described members.
 */
#include "domain/parser/player_on_hand.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel {

std::string PlayerOnHandDto::ToStringMultilined(std::string_view indent) const {
  return MembersMultilined(*this, indent);
}

}  // namespace quandrel
