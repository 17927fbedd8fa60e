#include "domain/parser/player_on_hand.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel {

std::string PlayerOnHandDto::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("PlayerOnHandDto", indent).AppendMembers(*this).ToString();
}

}  // namespace quandrel
