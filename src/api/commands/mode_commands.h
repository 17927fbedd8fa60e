#pragma once

#include <string_view>

#include "api/services.h"
#include "domain/task/solver_mode.h"

// Commands that set the pace of many solves at once. They answer whether anything changed.
namespace quandrel {

/// Pauses or resumes all solves of a session.
struct UserStartStopCommand {
  static constexpr std::string_view kName = "UserStartStopCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  SolverMode Mode;
  Guid HistoryId;  ///< The entry that a pause spares. It may be unknown.

  bool Execute() const;
};

/// Lifts or restores the thread limit, for all sessions. A backend keeps its limit.
struct SetPerformanceModeCommand {
  static constexpr std::string_view kName = "SetPerformanceModeCommand";

  const quandrel::Services& Services;
  bool Performance;

  bool Execute() const;
};

}  // namespace quandrel
