/*
 * Passes a session's mode to its engine, and the performance mode to the limiter and the task
 * provider.
 */
#include "api/commands/mode_commands.h"

#include "engine/registry/thread_limiter.h"
#include "engine/registry/user_solution_engine.h"
#include "static/work/qd_task_provider.h"

namespace quandrel {

bool UserStartStopCommand::Execute() const { return Services.EngineOf(Session)->SetUserMode(Mode, HistoryId); }

bool SetPerformanceModeCommand::Execute() const {
  if (Services.Settings.IsBackend) return false;
  // Both calls are made before their results are joined, as || would skip the second after a true.
  const bool reserve_changed = Services.Limiter->Update(Performance);
  const bool mode_changed = Services.TaskProvider->SetPerformanceMode(Performance);
  return reserve_changed || mode_changed;
}

}  // namespace quandrel
