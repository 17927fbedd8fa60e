/*
 * Prints a history entry by walking its described members, with one of them moved from its
 * declared place.
 */
#include "domain/history/history_record_dto.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel {

std::string HistoryRecordDto::ToStringMultilined(std::string_view indent) const {
  MultilineHelper lines("HistoryRecordDto", indent);
  ForEachMember(*this, [&](std::string_view name, const auto& member) {
    // Time is skipped at its own turn and printed straight after Key instead. Both tests compare
    // names as text, so renaming Key alone would drop Time from the output.
    if (name != "Time") lines.Append(member, name);
    if (name == "Key") lines.Append(Time, "Time");
  });
  return lines.ToString();
}

}  // namespace quandrel
