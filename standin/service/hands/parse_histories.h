#pragma once

#include <vector>

#include "domain/task/compound_task_key_dto.h"
#include "domain/user/histories_with_meta.h"

namespace quandrel {

/// One key for each hand of the text that reaches the flop heads-up. A text without any is refused, with the reasons.
std::vector<CompoundTaskKeyDto> ParseHistories(const HistoriesWithMetaDto& request);

}  // namespace quandrel
