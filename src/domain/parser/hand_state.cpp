/*
 * Turns a hand step into indented text by passing its described members to the shared multi-line
 * helper.
 */
#include "domain/parser/hand_state.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel {

std::string HandStateDto::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("HandStateDto", indent).AppendMembers(*this, {"Pot"}).ToString();
}

}  // namespace quandrel
