/*
 * Holds the state of the size choice under one mutex, for one build that writes and threads that
 * read. A stage opens for a player, is given its trial, and closes when that player's bets are
 * set. Readers copy the whole state and work on the copy, so the trial is asked for its progress
 * outside the lock.
 */
#include "engine/sizing/auto_builder_log.h"

#include "engine/activity/cfr_solver_simple_activity.h"

namespace quandrel {

void AutoBuilderLog::BeginStage(Stage stage) {
  const std::lock_guard lock(mutex_);
  state_.Stage = stage;
  // The last stage's trial must go, or its finished progress would count for the new stage until
  // `SetTrial` is called.
  state_.Trial.reset();
}

void AutoBuilderLog::SetTrial(std::weak_ptr<const CfrSolverSimpleActivity> trial) {
  const std::lock_guard lock(mutex_);
  state_.Trial = std::move(trial);
}

void AutoBuilderLog::SetBets(Owner player, std::vector<std::string> bets) {
  const std::lock_guard lock(mutex_);
  state_.Bets[player] = std::move(bets);
  state_.Stage.reset();
}

AutoBuilderLog::State AutoBuilderLog::Read() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

AutoBuilderProgressDto AutoBuilderLog::ToDto() const {
  using RecordDto = AutoBuilderProgressDto::RecordDto;
  const State state = Read();
  AutoBuilderProgressDto dto;
  auto& records = dto.Records.emplace();
  for (const Owner player : kOwners) {
    if (state.Bets[player]) {
      records.push_back(RecordDto{.Owner = ToStringSafe(player), .Bets = state.Bets[player]});
    } else if (state.Current() == player) {
      const auto trial = state.Trial.lock();
      // Before the stage has a trial, or once that is gone, only the offset counts. For IP's
      // second trial at 0.4 this gives 0.5 + 0.5 * 0.4 = 0.7.
      const double progress = state.Stage->Offset + (trial ? state.Stage->Scale * trial->Progress() : 0);
      records.push_back(RecordDto{.Owner = ToStringSafe(player), .Progress = progress});
    }
  }
  return dto;
}

std::string AutoBuilderLog::ToString() const {
  const State state = Read();
  return ToStringHelper("AutoBuilderLog")
      .AddNamed("Current", state.Current())
      .AddNamed("Bets", state.Bets)
      .AddNamed("ActivityReference", state.Trial.lock())
      .ToString();
}

std::string AutoBuilderLog::ToStringMultilined(std::string_view indent) const {
  const State state = Read();
  return MultilineHelper("AutoBuilderLog", indent)
      .Append(state.Current(), "Current")
      .Append(state.Bets, "Bets")
      .Append(state.Trial.lock(), "ActivityReference")
      .ToString();
}

}  // namespace quandrel
