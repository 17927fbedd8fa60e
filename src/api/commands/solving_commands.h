#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "api/services.h"
#include "domain/api/calculate_batch.h"
#include "domain/api/edit_strategy.h"
#include "domain/task/compound_task_key.h"
#include "domain/user/session.h"

// Commands that start solves. Each answers once its entry is prepared, and the solve goes on in the background.
namespace quandrel {

class UserSolutionEngine;

/// Solves a key now, at the cost of the session's other solves.
struct CalculateCommand {
  static constexpr std::string_view kName = "CalculateCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  const CompoundTaskKey& Key;

  const CompoundTaskKey& Subject() const { return Key; }
  SolverStaticDto Execute() const;
};

/// Solves an entry of the history, or brings its solution back. Raises `PreconditionException` for an unknown one.
struct CalculateHistoryCommand {
  static constexpr std::string_view kName = "CalculateHistoryCommand";

  /// The one mode that leaves a stopped session stopped.
  static constexpr int kKeepStopped = 5;

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  Guid HistoryId;
  int Mode;

  const Guid& Subject() const { return HistoryId; }
  SolverStaticDto Execute() const;
};

/// Queues one key on each of many flops. A failure leaves the flops before it queued.
struct CalculateBatchCommand {
  static constexpr std::string_view kName = "CalculateBatchCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  const CalculateBatchApi::Input& Input;
  bool Calculate;  ///< The first flop does not wait its turn.

  const CalculateBatchApi::Input& Subject() const { return Input; }
  CalculateBatchApi::Result Execute() const;
};

/// Solves an entry again with other locks, as a new entry; see `EditedKey`. None for an entry that is unknown or not
/// prepared, and for a session without an engine. An edit below a node is refused while the entry is not solved, and
/// the entry is left as it was.
struct EditStrategyCommand {
  static constexpr std::string_view kName = "EditStrategyCommand";

  std::shared_ptr<UserSolutionEngine> Engine;
  const EditStrategyApi::Input& Input;

  std::optional<SolverStaticDto> Execute() const;
};

}  // namespace quandrel
