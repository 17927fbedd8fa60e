#pragma once

#include <atomic>
#include <memory>
#include <stop_token>

#include "engine/activity/solve_context.h"
#include "engine/history/history_publisher.h"
#include "engine/history/session_history.h"
#include "engine/registry/engine_services.h"
#include "engine/solve/live_solutions.h"
#include "engine/solve/preparation_slot.h"
#include "engine/solve/queue_lock.h"
#include "engine/solve/restores.h"
#include "engine/solve/solver_modes.h"

namespace quandrel {

/// What the requests and the flows of one session's engine share. Each member guards itself. The functions of this
/// folder work on it, and a flow co-owns it.
struct EngineState : std::enable_shared_from_this<EngineState> {
  EngineState(EngineServices services, quandrel::Session session, std::shared_ptr<const QdTask> runner);

  const quandrel::Session& Session() const { return *Context.Session; }
  const QuandrelSettings& Settings() const { return Services.Settings; }
  DateTime Now() const { return Services.Clock->UtcNow(); }

  /// Keeps the housekeeping away for a while, since requests come in bursts.
  void NoteRequest() { LastAccess = Now().Utc(); }

  const EngineServices Services;
  const SolveContext Context;
  const std::shared_ptr<HistoryPublisher> Publisher;
  std::stop_source Disposal;
  std::atomic<DateTime::TimePoint> LastAccess = Now().Utc();

  SessionHistory History;
  LiveSolutions Solutions;
  SolverModes Modes{History, Solutions};
  PreparationSlot Slot;
  quandrel::QueueLock QueueLock;
  quandrel::Restores Restores;
};

}  // namespace quandrel
