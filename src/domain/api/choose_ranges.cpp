/*
 * Prints a range request and its result over several lines, and writes one action as JSON with its
 * letter as a number.
 */
#include "domain/api/choose_ranges.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel::ChooseRangesApi {

std::string Input::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("Input", indent).AppendMembers(*this, {"Stacks", "BetsChain"}).ToString();
}

Json ActionDto::ToJson() const {
  Json::Object object;
  WriteProperty(object, "Player", Player);
  // Widening to `int` writes the UTF-16 code: 'R' becomes 82.
  WriteProperty(object, "Action", int{Action});
  WriteProperty(object, "Amount", Amount);
  return {std::move(object)};
}

std::string Result::ToStringMultilined(std::string_view indent) const { return MembersMultilined(*this, indent); }

}  // namespace quandrel::ChooseRangesApi
