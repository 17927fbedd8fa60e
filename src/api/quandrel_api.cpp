/*
 * Turns each operation into a command built from the shared services, the session and the caller's
 * arguments, and hands it to `Run`. Commands that may have to make an engine get the whole of
 * `services_`, while those that act on a solution already held get the engine from `TryGetEngine`,
 * which is null for a session that has none. That null is passed on unchecked, so each such
 * command has to deal with it. Only `CalculateExternal` and `BuildStructureTree` do work of their
 * own before a command runs.
 */
#include "api/quandrel_api.h"

#include "api/commands/entry_commands.h"
#include "api/commands/folder_commands.h"
#include "api/commands/forwarding_commands.h"
#include "api/commands/mode_commands.h"
#include "api/commands/parse_history_command.h"
#include "api/commands/poll_command.h"
#include "api/commands/query_commands.h"
#include "api/commands/queue_commands.h"
#include "api/commands/report_issue_command.h"
#include "api/commands/solving_commands.h"
#include "api/commands/view_commands.h"
#include "domain/task/dto_mapping.h"
#include "static/work/solver_work.h"

namespace quandrel {

// `history_` takes its clock from `services_`, which works because `services_` is declared first
// in the class; members are made in that order, whatever the order of this list.
QuandrelApi::QuandrelApi(const QuandrelSettings& settings) : services_(settings), history_(services_.Clock) {}

// The library.

GetConfigurationApi::Result QuandrelApi::GetConfiguration() { return Run(GetConfigurationCommand{}); }

// Takes no session: the user data store it is given is the one shared by all sessions.
bool QuandrelApi::ForceSessionsRefresh() { return Run(ForceSessionsRefreshCommand{*services_.UserData}); }

bool QuandrelApi::SetPerformanceMode(bool performance) {
  return Run(SetPerformanceModeCommand{services_, performance});
}

Guid QuandrelApi::ReportIssue() { return Run(ReportIssueCommand{}); }

// Solving.

SolverStaticDto QuandrelApi::Calculate(const CompoundTaskKey& key, const Session& session) {
  return Run(CalculateCommand{services_, session, key});
}

SolverStaticDto QuandrelApi::CalculateHistory(const Guid& id, int code, const Session& session) {
  return Run(CalculateHistoryCommand{services_, session, id, code});
}

CalculateBatchApi::Result QuandrelApi::CalculateBatch(const CalculateBatchApi::Input& input, const Session& session) {
  // The same command as in `QueueBatch`, told apart by the `Calculate` flag alone, so a change to
  // the command reaches both operations.
  return Run(CalculateBatchCommand{.Services = services_, .Session = session, .Input = input, .Calculate = true});
}

CalculateBatchApi::Result QuandrelApi::QueueBatch(const CalculateBatchApi::Input& input, const Session& session) {
  return Run(CalculateBatchCommand{.Services = services_, .Session = session, .Input = input, .Calculate = false});
}

std::optional<SolverStaticDto> QuandrelApi::EditStrategy(const EditStrategyApi::Input& input, const Session& session) {
  // The engine is looked up before `Run` is entered, so a failure of the lookup happens outside
  // any `CommandRun`.
  return Run(EditStrategyCommand{services_.TryGetEngine(session), input});
}

SolverStaticDto QuandrelApi::CalculateExternal(const SolverExternalTaskDto& external, const Session& session) {
  // Goes through the public `ParseHistory`, so one external calculation makes two command runs:
  // one for the parsing and, if that gives a usable key, one for the solve.
  const auto parsed = ParseHistory({.Histories = external.ExternalConfig}, session);
  // Has to come before `front()`, which is undefined on an empty vector. A text that parses into
  // two hands is refused as well, since the caller gets back a single solution.
  Preconditions::Equal(parsed.size(), 1, "parsed.Length");
  // The size check is not enough: a vector of one may still hold an absent entry, which has no key
  // to convert.
  return Calculate(CompoundTaskKey::FromDto(Preconditions::NotNull(parsed.front(), "parsed[0]")), session);
}

std::optional<SolverTreeDto> QuandrelApi::BuildStructureTree(const SolverTaskDto& task, bool flop_only,
                                                             const Session& session) {
  // The work is made for this call alone and does not go through the session's engine, though it
  // uses the runner that all sessions share. The local keeps it alive until `Run` returns, as the
  // command is given the object and not the owning pointer.
  const auto work = SolverWork::Create(ToSolverTask(task), session, services_.Runner, services_.Settings);
  return Run(BuildStructureTreeCommand{*services_.Client, *work, flop_only});
}

SolverStaticDto QuandrelApi::Queue(const CompoundTaskKey& key, const Session& session) {
  return Run(QueueCommand{services_, session, key});
}

SolverStaticDto QuandrelApi::QueueHistory(const Guid& id, const Session& session) {
  return Run(QueueHistoryCommand{services_, session, id});
}

// Controlling solves.

bool QuandrelApi::StartStop(const Guid& id, SolverMode mode, const Session& session) {
  // Works on the engine the session already has; a start does not create one here.
  return Run(StartStopCommand{services_.TryGetEngine(session), id, mode});
}

bool QuandrelApi::UserStartStop(const Session& session, SolverMode mode, const Guid& id) {
  // Gets all the services rather than an engine, so the command can look one up or make one
  // itself. Mind the argument order, which differs from `StartStop`: the session comes first and
  // the id last.
  return Run(UserStartStopCommand{services_, session, mode, id});
}

bool QuandrelApi::Cancel(const Guid& id, const Session& session) {
  return Run(CancelCommand{services_.TryGetEngine(session), id});
}

bool QuandrelApi::Delete(const Guid& id, const Session& session) {
  return Run(DeleteCommand{services_.TryGetEngine(session), id});
}

// The history.

GetHistoryApi::Result QuandrelApi::GetHistory(const Session& session) {
  return Run(GetHistoryCommand{services_, session});
}

PollApi::Result QuandrelApi::Poll(const Session& session, const std::optional<DateTime>& since) {
  // An absent `since` is passed on as it is; the command decides what it means.
  return Run(PollCommand{services_, session, since});
}

GetHistoryApi::Result QuandrelApi::LoadFolder(const Guid& folder_id, const Session& session) {
  return Run(LoadFolderCommand{services_, session, folder_id});
}

void QuandrelApi::ApplyFolderSettings(const Guid& folder_id, const CompoundTaskKey& key, const Session& session) {
  // `Run` gives back a value for every command, as its `std::move` could not take void; here that
  // value is dropped.
  Run(ApplyFolderSettingsCommand{services_, session, folder_id, key});
}

std::optional<HistoryRecordDto> QuandrelApi::PasteHands(const std::optional<std::string>& folder_name,
                                                        const std::optional<std::string>& hands,
                                                        const Session& session) {
  // Either text may be absent and neither is checked here.
  return Run(PasteHandsCommand{services_, session, folder_name, hands});
}

// Reading a solution.

std::optional<CompoundTaskKeyDto> QuandrelApi::GetSolverKey(const Guid& id, const Session& session) {
  // As for the other readers of a solution below, a read does not create an engine: a session
  // without one gives the command a null.
  return Run(GetSolverKeyCommand{services_.TryGetEngine(session), id});
}

std::optional<SolverStaticDto> QuandrelApi::GetSolverStatic(const Guid& id, const Session& session) {
  return Run(GetSolverStaticCommand{services_.TryGetEngine(session), id});
}

std::optional<SolverStatistics> QuandrelApi::GetStatistics(const Guid& id, const Session& session) {
  return Run(GetStatisticsCommand{services_.TryGetEngine(session), id});
}

std::optional<ExploitabilityHistory> QuandrelApi::GetExploitabilityReport(const Guid& id, const Session& session) {
  return Run(GetExploitabilityReportCommand{services_.TryGetEngine(session), id});
}

std::optional<GetStructureRangesApi::Result> QuandrelApi::GetStructureRanges(const GetStructureRangesApi::Input& input,
                                                                             const Session& session) {
  return Run(GetStructureRangesCommand{services_.TryGetEngine(session), input});
}

std::optional<GetBucketsApi::Result> QuandrelApi::GetBuckets(const GetBucketsApi::Input& input,
                                                             const Session& session) {
  return Run(GetBucketsCommand{services_.TryGetEngine(session), input});
}

std::optional<GetAggregatedRunoutsInfoApi::Result> QuandrelApi::GetAggregatedRunoutsInfo(
    const GetAggregatedRunoutsInfoApi::Input& input, const Session& session) {
  return Run(GetAggregatedRunoutsInfoCommand{services_.TryGetEngine(session), input});
}

std::optional<GetAggregatedNodeInfoApi::Result> QuandrelApi::GetAggregatedNodeInfo(
    const GetAggregatedNodeInfoApi::Input& input, const Session& session) {
  // Besides the engine, which may be null, this one needs the backend client, which is never null
  // and can be dereferenced without a check.
  return Run(GetAggregatedNodeInfoCommand{services_.TryGetEngine(session), *services_.Backend, input});
}

// Hands and ranges.

std::string QuandrelApi::EvaluateOutcome(const EvaluateOutcomeApi::Input& input) {
  // Given the input alone, so it needs neither a session nor an engine.
  return Run(EvaluateOutcomeCommand{input});
}

std::vector<std::optional<CompoundTaskKeyDto>> QuandrelApi::ParseHistory(const ParseHistoryApi::Input& input,
                                                                         const Session& session) {
  // Also the first step of `CalculateExternal`, which relies on entries being absent rather than
  // left out when they have no key.
  return Run(ParseHistoryCommand{*services_.Client, session, input});
}

std::optional<TournamentDto> QuandrelApi::ParseTournament(const std::optional<std::string>& text,
                                                          const Session& session) {
  return Run(ParseTournamentCommand{*services_.Client, session, text});
}

std::optional<ChooseRangesApi::Result> QuandrelApi::ChooseRanges(const std::optional<ChooseRangesApi::Input>& input,
                                                                 const Session& session) {
  // The input itself may be absent, and is passed on without a check.
  return Run(ChooseRangesCommand{*services_.Client, session, input});
}

}  // namespace quandrel
