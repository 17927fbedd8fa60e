#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "domain/api/parse_history.h"
#include "domain/user/session.h"

namespace quandrel {

class QuandrelInternalApiClient;

/// Turns a text into keys. The JSON of a key, a task or a list of them is read here, and an element that is neither
/// gives an absent key. Any other text goes to the internal API as hand histories, unless it is blank.
struct ParseHistoryCommand {
  static constexpr std::string_view kName = "ParseHistoryCommand";

  const QuandrelInternalApiClient& Client;
  const quandrel::Session& Session;
  const ParseHistoryApi::Input& Input;

  std::vector<std::optional<CompoundTaskKeyDto>> Execute() const;
};

}  // namespace quandrel
