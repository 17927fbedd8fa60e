#include "api/commands/parse_history_command.h"

#include <string>

#include "domain/user/histories_with_meta.h"
#include "remote/internal_api_client.h"
#include "utilities/preconditions.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

using Keys = std::vector<std::optional<CompoundTaskKeyDto>>;

constexpr const char* kDefaultTarget = "1%";

template <class T>
std::optional<T> TryRead(const Json& node) {
  try {
    return FromJson<std::optional<T>>(node);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

/// A bare task becomes a key with this target.
std::optional<CompoundTaskKeyDto> ReadKey(const Json& node, const std::string& target) {
  std::optional<CompoundTaskKeyDto> key = TryRead<CompoundTaskKeyDto>(node);
  std::optional<SolverTaskDto> task = TryRead<SolverTaskDto>(node);
  // Unknown members are ignored, so most objects read as both. The reading that keeps more is the one meant.
  if (!task || (key && ToJsonText(*key).size() >= ToJsonText(*task).size())) return key;
  return CompoundTaskKeyDto{.Task = std::move(task), .TargetExploitability = target};
}

Json TryParse(std::string_view text) {
  try {
    return Json::ParseNode(text).value_or(Json());
  } catch (const Failure&) {
    return {};
  }
}

Keys ReadKeys(const Json& root, const std::string& target) {
  Keys keys;
  if (const auto* list = std::get_if<Json::Array>(&root.Value)) {
    for (const Json& node : *list) keys.push_back(ReadKey(node, target));
  } else if (auto key = ReadKey(root, target)) {
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace

Keys ParseHistoryCommand::Execute() const {
  if (!Input.Histories || Trim(*Input.Histories).empty()) return {};
  const CompoundTaskKeyDto request = Input.CompoundTaskKey.value_or(CompoundTaskKeyDto());

  Keys keys = ReadKeys(TryParse(*Input.Histories), request.TargetExploitability.value_or(kDefaultTarget));
  if (!keys.empty()) return keys;

  const auto parsed = Client.ParseHistories({PayoutsInfoDto::FromTask(request.Task), Input.Histories}, Session.Id);
  for (const std::optional<CompoundTaskKeyDto>& found : QD_GUARD(NotNull, parsed)) {
    const CompoundTaskKeyDto& key = Preconditions::NotNull(found, "key");
    // The parser may leave to the caller's key what the hand does not tell, the task itself included.
    CompoundTaskKeyDto completed = Input.CompoundTaskKey ? key.MergeWith(request) : key;
    Preconditions::NotNull(completed.Task, "key.Task");
    keys.push_back(std::move(completed));
  }
  return keys;
}

}  // namespace quandrel
