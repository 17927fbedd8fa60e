#pragma once

#include <memory>
#include <span>

namespace quandrel {

struct EngineState;
struct HistoryItemDto;

/// Lists, and sends to the internal API, a record for each saved solution of the session's user that neither `listed`
/// nor the engine has: a record that the internal API refused until the process ended is lost with it, but its file
/// stays. The file gives the key that it was solved with, its size and when it was saved, and its name becomes the
/// record's id, so that two sessions that bring one file back agree. Never waits: before the storage folder has been
/// read, a flow waits for it.
void RecoverLostRecords(const std::shared_ptr<EngineState>& engine, std::span<const HistoryItemDto> listed);

}  // namespace quandrel
