#pragma once

#include <memory>
#include <string_view>

#include "domain/task/solver_mode.h"
#include "utilities/guid.h"

// Commands on one entry of the history. They answer false for an unknown entry, and for a session without an engine.
namespace quandrel {

class UserSolutionEngine;

/// Answers whether a solve took the mode. An entry without a solve keeps it for later.
struct StartStopCommand {
  static constexpr std::string_view kName = "StartStopCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  Guid HistoryId;
  SolverMode Mode;

  bool Execute() const;
};

/// Stops the entry's work and takes it out of the queue.
struct CancelCommand {
  static constexpr std::string_view kName = "CancelCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  Guid HistoryId;

  bool Execute() const;
};

/// Removes the entry's saved solution, if it has one. The entry stays. False, and nothing removed, for an unknown
/// entry, for one whose solve is under way or queued, which would save a file once it ends, and for one that an edit
/// being solved, queued or saved was made inside.
struct DeleteCommand {
  static constexpr std::string_view kName = "DeleteCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  Guid HistoryId;

  const Guid& Subject() const { return HistoryId; }
  bool Execute() const;
};

}  // namespace quandrel
