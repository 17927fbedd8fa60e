/*
 * Prints the record by handing its members and the caller's indent to `MembersMultilined`.
 */
#include "domain/task/game_history_dto.h"

#include "utilities/text/multiline.h"

namespace quandrel {

std::string GameHistoryDto::ToStringMultilined(std::string_view indent) const {
  return MembersMultilined(*this, indent);
}

}  // namespace quandrel
