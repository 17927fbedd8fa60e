#include "api/quandrel_api.h"

#include "api/commands/entry_commands.h"
#include "api/commands/folder_commands.h"
#include "api/commands/forwarding_commands.h"
#include "api/commands/mode_commands.h"
#include "api/commands/parse_history_command.h"
#include "api/commands/poll_command.h"
#include "api/commands/queue_commands.h"
#include "api/commands/report_issue_command.h"
#include "domain/task/dto_mapping.h"
#include "static/work/solver_work.h"

namespace quandrel {

QuandrelApi::QuandrelApi(const QuandrelSettings& settings) : services_(settings), history_(services_.Clock) {}

// The library.

bool QuandrelApi::SetPerformanceMode(bool performance) {
  return Run(SetPerformanceModeCommand{services_, performance});
}

Guid QuandrelApi::ReportIssue() { return Run(ReportIssueCommand{}); }

// Solving.

std::optional<SolverTreeDto> QuandrelApi::BuildStructureTree(const SolverTaskDto& task, bool flop_only,
                                                             const Session& session) {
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
  return Run(StartStopCommand{services_.TryGetEngine(session), id, mode});
}

bool QuandrelApi::UserStartStop(const Session& session, SolverMode mode, const Guid& id) {
  return Run(UserStartStopCommand{services_, session, mode, id});
}

bool QuandrelApi::Cancel(const Guid& id, const Session& session) {
  return Run(CancelCommand{services_.TryGetEngine(session), id});
}

bool QuandrelApi::Delete(const Guid& id, const Session& session) {
  return Run(DeleteCommand{services_.TryGetEngine(session), id});
}

// The history.

PollApi::Result QuandrelApi::Poll(const Session& session, const std::optional<DateTime>& since) {
  return Run(PollCommand{services_, session, since});
}

GetHistoryApi::Result QuandrelApi::LoadFolder(const Guid& folder_id, const Session& session) {
  return Run(LoadFolderCommand{services_, session, folder_id});
}

void QuandrelApi::ApplyFolderSettings(const Guid& folder_id, const CompoundTaskKey& key, const Session& session) {
  Run(ApplyFolderSettingsCommand{services_, session, folder_id, key});
}

std::optional<HistoryRecordDto> QuandrelApi::PasteHands(const std::optional<std::string>& folder_name,
                                                        const std::optional<std::string>& hands,
                                                        const Session& session) {
  return Run(PasteHandsCommand{services_, session, folder_name, hands});
}

// Reading a solution.

// Hands and ranges.

std::vector<std::optional<CompoundTaskKeyDto>> QuandrelApi::ParseHistory(const ParseHistoryApi::Input& input,
                                                                         const Session& session) {
  return Run(ParseHistoryCommand{*services_.Client, session, input});
}

std::optional<TournamentDto> QuandrelApi::ParseTournament(const std::optional<std::string>& text,
                                                          const Session& session) {
  return Run(ParseTournamentCommand{*services_.Client, session, text});
}

std::optional<ChooseRangesApi::Result> QuandrelApi::ChooseRanges(const std::optional<ChooseRangesApi::Input>& input,
                                                                 const Session& session) {
  return Run(ChooseRangesCommand{*services_.Client, session, input});
}

}  // namespace quandrel
