/*
 * Gives the exports one object that owns the services and the command history, with a method for
 * each operation. A call builds a command, `Run` wraps it in a `CommandRun` tied to the shared
 * history and clock, and the result is moved out to the caller. Methods take a `Session` that has
 * already been resolved, so the check of the session's id belongs to the caller, as in
 * `InvokeWithSession`. The services are fixed once made, which leaves the history as the only
 * member that calls can change.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/services.h"
#include "api/tracking/command_run.h"
#include "domain/api/calculate_batch.h"
#include "domain/api/choose_ranges.h"
#include "domain/api/edit_strategy.h"
#include "domain/api/evaluate_outcome.h"
#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/get_aggregated_runouts_info.h"
#include "domain/api/get_buckets.h"
#include "domain/api/get_configuration.h"
#include "domain/api/get_history.h"
#include "domain/api/get_structure_ranges.h"
#include "domain/api/parse_history.h"
#include "domain/api/poll.h"
#include "domain/task/compound_task_key.h"
#include "domain/task/solver_external_task_dto.h"
#include "domain/task/solver_mode.h"
#include "domain/user/session.h"
#include "engine/activity/solver_statistics.h"
#include "solver/exploitability/exploitability_history.h"

namespace quandrel {

/// Every operation of the library but those on stored user data, for any thread. Each gives a command its inputs and
/// collaborators and runs it; the command's header has the contract. Failures pass through unchanged.
class QuandrelApi {
 public:
  // Makes the services, and with them the periodic jobs, so a second instance would start a second
  // set. An exception from any service leaves no object behind.
  explicit QuandrelApi(const QuandrelSettings& settings);

  // Lets exports resolve sessions and reach the client without a command. The reference lives as
  // long as this object, and its constness covers the pointers but not what they point to, so
  // `Client` can still be used to change data. The type is qualified because inside the class
  // `Services` names this method.
  const quandrel::Services& Services() const { return services_; }

  // The library.

  GetConfigurationApi::Result GetConfiguration();
  bool ForceSessionsRefresh();
  bool SetPerformanceMode(bool performance);
  Guid ReportIssue();

  // Solving.

  SolverStaticDto Calculate(const CompoundTaskKey& key, const Session& session);
  SolverStaticDto CalculateHistory(const Guid& id, int code, const Session& session);
  CalculateBatchApi::Result CalculateBatch(const CalculateBatchApi::Input& input, const Session& session);
  CalculateBatchApi::Result QueueBatch(const CalculateBatchApi::Input& input, const Session& session);
  std::optional<SolverStaticDto> EditStrategy(const EditStrategyApi::Input& input, const Session& session);
  // The text must hold exactly one hand that parses into a key; none, several or an absent entry
  // is a failure.
  SolverStaticDto CalculateExternal(const SolverExternalTaskDto& external, const Session& session);
  // Needs no engine for the session and makes none.
  std::optional<SolverTreeDto> BuildStructureTree(const SolverTaskDto& task, bool flop_only, const Session& session);
  SolverStaticDto Queue(const CompoundTaskKey& key, const Session& session);
  SolverStaticDto QueueHistory(const Guid& id, const Session& session);

  // Controlling solves.

  bool StartStop(const Guid& id, SolverMode mode, const Session& session);
  // Takes the session first and the id last, the reverse of `StartStop`.
  bool UserStartStop(const Session& session, SolverMode mode, const Guid& id);
  bool Cancel(const Guid& id, const Session& session);
  bool Delete(const Guid& id, const Session& session);

  // The history.

  GetHistoryApi::Result GetHistory(const Session& session);
  PollApi::Result Poll(const Session& session, const std::optional<DateTime>& since);
  GetHistoryApi::Result LoadFolder(const Guid& folder_id, const Session& session);
  void ApplyFolderSettings(const Guid& folder_id, const CompoundTaskKey& key, const Session& session);
  std::optional<HistoryRecordDto> PasteHands(const std::optional<std::string>& folder_name,
                                             const std::optional<std::string>& hands, const Session& session);

  // Reading a solution.

  std::optional<CompoundTaskKeyDto> GetSolverKey(const Guid& id, const Session& session);
  std::optional<SolverStaticDto> GetSolverStatic(const Guid& id, const Session& session);
  std::optional<SolverStatistics> GetStatistics(const Guid& id, const Session& session);
  std::optional<ExploitabilityHistory> GetExploitabilityReport(const Guid& id, const Session& session);
  std::optional<GetStructureRangesApi::Result> GetStructureRanges(const GetStructureRangesApi::Input& input,
                                                                  const Session& session);
  std::optional<GetBucketsApi::Result> GetBuckets(const GetBucketsApi::Input& input, const Session& session);
  std::optional<GetAggregatedRunoutsInfoApi::Result> GetAggregatedRunoutsInfo(
      const GetAggregatedRunoutsInfoApi::Input& input, const Session& session);
  std::optional<GetAggregatedNodeInfoApi::Result> GetAggregatedNodeInfo(const GetAggregatedNodeInfoApi::Input& input,
                                                                        const Session& session);

  // Hands and ranges.

  std::string EvaluateOutcome(const EvaluateOutcomeApi::Input& input);
  // An entry may be absent, so check each one before use, as `CalculateExternal` does.
  std::vector<std::optional<CompoundTaskKeyDto>> ParseHistory(const ParseHistoryApi::Input& input,
                                                              const Session& session);
  std::optional<TournamentDto> ParseTournament(const std::optional<std::string>& text, const Session& session);
  std::optional<ChooseRangesApi::Result> ChooseRanges(const std::optional<ChooseRangesApi::Input>& input,
                                                      const Session& session);

 private:
  // Takes the command by value and moves it into the run. Commands may refer to `services_` and to
  // the caller's arguments, which is sound because the run ends before this returns and no command
  // outlives the call.
  template <Command T>
  auto Run(T command) {
    CommandRun<T> run(std::move(command), history_, services_.Clock);
    // The run is a local, so its result has to leave by value: plain `auto` drops the reference,
    // where `decltype(auto)` would return one into a destroyed object. The move spares a copy of
    // what may be a large result.
    return std::move(run.Result());
  }

  // Must stay above `history_`, which is made with its clock. Being declared first, it is also
  // destroyed last.
  const quandrel::Services services_;
  // Shared by the calls of all sessions and threads; `Run` takes no lock around it.
  CommandHistory history_;
};

}  // namespace quandrel
