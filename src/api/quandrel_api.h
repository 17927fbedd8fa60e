#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/services.h"
#include "api/tracking/command_run.h"
#include "domain/api/calculate_batch.h"
#include "domain/api/choose_ranges.h"
#include "domain/api/get_history.h"
#include "domain/api/parse_history.h"
#include "domain/api/poll.h"
#include "domain/task/compound_task_key.h"
#include "domain/task/solver_external_task_dto.h"
#include "domain/task/solver_mode.h"
#include "domain/user/session.h"

namespace quandrel {

/// Every operation of the library but those on stored user data, for any thread. Each gives a command its inputs and
/// collaborators and runs it; the command's header has the contract. Failures pass through unchanged.
class QuandrelApi {
 public:
  explicit QuandrelApi(const QuandrelSettings& settings);

  const quandrel::Services& Services() const { return services_; }

  // The library.

  bool SetPerformanceMode(bool performance);
  Guid ReportIssue();

  // Solving.

  std::optional<SolverTreeDto> BuildStructureTree(const SolverTaskDto& task, bool flop_only, const Session& session);
  SolverStaticDto Queue(const CompoundTaskKey& key, const Session& session);
  SolverStaticDto QueueHistory(const Guid& id, const Session& session);

  // Controlling solves.

  bool StartStop(const Guid& id, SolverMode mode, const Session& session);
  bool UserStartStop(const Session& session, SolverMode mode, const Guid& id);
  bool Cancel(const Guid& id, const Session& session);
  bool Delete(const Guid& id, const Session& session);

  // The history.

  PollApi::Result Poll(const Session& session, const std::optional<DateTime>& since);
  GetHistoryApi::Result LoadFolder(const Guid& folder_id, const Session& session);
  void ApplyFolderSettings(const Guid& folder_id, const CompoundTaskKey& key, const Session& session);
  std::optional<HistoryRecordDto> PasteHands(const std::optional<std::string>& folder_name,
                                             const std::optional<std::string>& hands, const Session& session);

  // Reading a solution.

  // Hands and ranges.

  std::vector<std::optional<CompoundTaskKeyDto>> ParseHistory(const ParseHistoryApi::Input& input,
                                                              const Session& session);
  std::optional<TournamentDto> ParseTournament(const std::optional<std::string>& text, const Session& session);
  std::optional<ChooseRangesApi::Result> ChooseRanges(const std::optional<ChooseRangesApi::Input>& input,
                                                      const Session& session);

 private:
  template <Command T>
  auto Run(T command) {
    CommandRun<T> run(std::move(command), history_, services_.Clock);
    return std::move(run.Result());
  }

  const quandrel::Services services_;
  CommandHistory history_;
};

}  // namespace quandrel
