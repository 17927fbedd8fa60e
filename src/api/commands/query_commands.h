#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/services.h"
#include "domain/api/evaluate_outcome.h"
#include "domain/api/get_configuration.h"
#include "domain/api/get_history.h"
#include "domain/api/solver_static.h"
#include "domain/task/compound_task_key_dto.h"
#include "engine/activity/solver_statistics.h"
#include "solver/exploitability/exploitability_history.h"

// Commands that change no solution.
namespace quandrel {

class UserSolutionEngine;

/// Who wins a showdown: "IP", "OOP" or "TIE".
struct EvaluateOutcomeCommand {
  static constexpr std::string_view kName = "EvaluateOutcomeCommand";

  const EvaluateOutcomeApi::Input& Input;

  std::string Execute() const;
};

/// Has the sessions fetched again periodically, for a while.
struct ForceSessionsRefreshCommand {
  static constexpr std::string_view kName = "ForceSessionsRefreshCommand";

  UserDataStoreProxy& UserData;

  bool Execute() const;
};

struct GetConfigurationCommand {
  static constexpr std::string_view kName = "GetConfigurationCommand";

  GetConfigurationApi::Result Execute() const;
};

/// The session's entries, but for those that are listed only with their folder.
struct GetHistoryCommand {
  static constexpr std::string_view kName = "GetHistoryCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;

  GetHistoryApi::Result Execute() const;
};

// The rest ask about one entry. They answer none for an unknown one, and for a session without an engine.

/// None also unless the entry's solution is in memory.
struct GetExploitabilityReportCommand {
  static constexpr std::string_view kName = "GetExploitabilityReportCommand";
  static constexpr bool kIsPolling = true;

  std::shared_ptr<UserSolutionEngine> Engine;
  Guid Id;

  const Guid& Subject() const { return Id; }
  std::optional<ExploitabilityHistory> Execute() const;
};

/// The key that is being solved, or else the most complete one that the entry has.
struct GetSolverKeyCommand {
  static constexpr std::string_view kName = "GetSolverKeyCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  Guid Id;

  const Guid& Subject() const { return Id; }
  std::optional<CompoundTaskKeyDto> Execute() const;
};

struct GetSolverStaticCommand {
  static constexpr std::string_view kName = "GetSolverStaticCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  Guid Id;

  const Guid& Subject() const { return Id; }
  std::optional<SolverStaticDto> Execute() const;
};

/// Unless the entry's solution is in memory, the statistics hold only the session, and the status and the report of an
/// entry that failed before it had a solution: no other reply gives the reason of that failure.
struct GetStatisticsCommand {
  static constexpr std::string_view kName = "GetStatisticsCommand";
  static constexpr bool kIsPolling = true;

  std::shared_ptr<UserSolutionEngine> Engine;
  Guid Id;

  const Guid& Subject() const { return Id; }
  std::optional<SolverStatistics> Execute() const;
};

}  // namespace quandrel
