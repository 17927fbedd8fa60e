#pragma once

#include <string_view>

#include "api/services.h"
#include "domain/api/solver_static.h"
#include "domain/task/compound_task_key.h"

namespace quandrel {

/// Makes an entry for the key and queues it. An invalid key leaves no trace.
struct QueueCommand {
  static constexpr std::string_view kName = "QueueCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  const CompoundTaskKey& Key;

  const CompoundTaskKey& Subject() const { return Key; }
  SolverStaticDto Execute() const;
};

/// Queues an entry again. An unknown one is a failure.
struct QueueHistoryCommand {
  static constexpr std::string_view kName = "QueueHistoryCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  Guid HistoryId;

  const Guid& Subject() const { return HistoryId; }
  SolverStaticDto Execute() const;
};

}  // namespace quandrel
