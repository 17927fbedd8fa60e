/*
 * Each command first checks that there is an engine and that it knows the entry, then hands the
 * change to the engine; a failed check answers false.
 */
#include "api/commands/entry_commands.h"

#include "engine/registry/user_solution_engine.h"

namespace quandrel {
namespace {

// The engine may be null, so callers test this before they use it.
bool HasEntry(const std::shared_ptr<UserSolutionEngine>& engine, const Guid& id) {
  return engine && engine->TryGetHistoryMeta(id);
}

}  // namespace

bool StartStopCommand::Execute() const {
  return HasEntry(Engine, HistoryId) && Engine->SetRequestedMode(HistoryId, Mode);
}

bool CancelCommand::Execute() const {
  if (!HasEntry(Engine, HistoryId)) return false;
  Engine->Abandon(HistoryId);
  return true;
}

bool DeleteCommand::Execute() const {
  if (!HasEntry(Engine, HistoryId) || Engine->HasSolveUnderWay(HistoryId) || Engine->HasEdits(HistoryId)) return false;
  Engine->Delete(HistoryId);
  return true;
}

}  // namespace quandrel
