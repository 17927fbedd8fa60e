/*
 * Both commands end in `Enqueue`, with the command's name as the source; one makes the entry
 * first, the other needs it to exist.
 */
#include "api/commands/queue_commands.h"

#include "api/commands/solving/requested_key.h"
#include "engine/registry/user_solution_engine.h"

namespace quandrel {

SolverStaticDto QueueCommand::Execute() const {
  // Must come before `AddHistoryRecord`, or a refused key would already have its entry.
  ValidateRequestedKey(Key, Key.ToDto().Locks, Services.Settings);
  const auto engine = Services.EngineOf(Session);
  const std::string source(kName);
  return engine->Enqueue(engine->AddHistoryRecord(Key, source), source);
}

SolverStaticDto QueueHistoryCommand::Execute() const {
  const auto engine = Services.EngineOf(Session);
  if (!engine->TryGetHistoryMeta(HistoryId)) throw PreconditionException(HistoryId.ToString() + " was not found");
  return engine->Enqueue(HistoryId, std::string(kName));
}

}  // namespace quandrel
