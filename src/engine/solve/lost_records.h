#pragma once

#include <memory>
#include <span>

#include "utilities/concurrency/completion.h"

namespace quandrel {

struct EngineState;
struct HistoryItemDto;

/// Lists, and sends to the internal API, a record for each saved solution of the session's user that neither `listed`
/// nor the engine has: a record that the internal API refused until the process ended is lost with it, but its file
/// stays. The file gives the key that it was solved with, its size and when it was saved, and its name becomes the
/// record's id, so that two that bring one file back agree. Never waits: a flow waits for the storage folder to have
/// been read, and then does the work.
Completion<> RecoverLostRecords(const std::shared_ptr<EngineState>& engine, std::span<const HistoryItemDto> listed);

}  // namespace quandrel
