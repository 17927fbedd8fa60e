/*
 * Reads a progress record from JSON member by member, then checks the raw node for what the typed
 * record cannot express.
 */
#include "domain/history/auto_builder_progress.h"

#include <algorithm>

#include "domain/json/dto.h"

namespace quandrel {

AutoBuilderProgressDto::RecordDto AutoBuilderProgressDto::RecordDto::FromJson(const Json& node) {
  auto record = ReadMembers<RecordDto>(node);
  // A list of plain strings has no way to hold a null, so the JSON array itself is searched: ["a",
  // null] is refused. Without a list the search is skipped.
  if (record.Bets && std::ranges::any_of(FindMember(node.AsObject(), "bets").AsArray(), &Json::IsNull)) {
    throw ArgumentException("Could not parse string from null");
  }
  return record;
}

}  // namespace quandrel
