/*
 * Holds the session's mode and passes requests on to the activities, which are found by their
 * record's normalised key. One mutex covers both the change of mode and its passing on, so two
 * requests cannot reach the activities in the wrong order.
 */
#include "engine/solve/solver_modes.h"

#include "engine/activity/cfr_solver_activity.h"
#include "engine/history/session_history.h"
#include "engine/solve/live_solutions.h"

namespace quandrel {
namespace {

// Modes other than stops count as one for the session; the exact one is kept in
// `last_requested_mode_`.
SolverMode EngineModeFor(SolverMode mode) { return IsStopMode(mode) ? mode : SolverMode::Performance; }

/// False also when the record has no activity.
bool Request(const LiveSolutions& solutions, const HistoryRecord& record, SolverMode mode) {
  const LiveSolutions::Solution solution = solutions.Find(record.NormalizedKey);
  const std::shared_ptr<CfrSolverActivity> activity = solution ? solution->Activity() : nullptr;
  return activity && activity->SetRequestedMode(mode);
}

}  // namespace

SolverMode SolverModes::Mode() const {
  const std::lock_guard lock(mutex_);
  return mode_;
}

bool SolverModes::SetRequestedMode(HistoryDescriptor& entry, SolverMode mode) {
  const std::lock_guard lock(mutex_);
  ++requests_;
  mode_ = EngineModeFor(mode);
  if (!IsStopMode(mode)) last_requested_mode_ = mode;
  // Stored even if no activity is found, so that `StartingMode` or `CatchUp` can still deliver it.
  entry.Update([&](HistoryDescriptor::State& state) { state.RequestedMode = mode; });
  return Request(solutions_, *entry.Record(), mode);
}

bool SolverModes::SetUserMode(SolverMode mode, const std::optional<Guid>& spared) {
  const std::lock_guard lock(mutex_);
  ++requests_;
  return ApplyUserMode(mode, spared);
}

SolverModes::Moment SolverModes::Now() const {
  const std::lock_guard lock(mutex_);
  return Moment(requests_);
}

void SolverModes::Resume(Moment requested) {
  const std::lock_guard lock(mutex_);
  // If `Now` gave 4 and a request has since made it 5, nothing is resumed.
  if (requested == Moment(requests_)) ApplyUserMode(last_requested_mode_, std::nullopt);
}

// The caller holds `mutex_`, which cannot be locked twice; the same goes for `ModeFor`.
bool SolverModes::ApplyUserMode(SolverMode mode, const std::optional<Guid>& spared) {
  if (mode_ == EngineModeFor(mode)) return false;
  mode_ = EngineModeFor(mode);
  const bool is_stop = IsStopMode(mode);
  for (const SessionHistory::Entry& entry : history_.Entries()) {
    const HistoryDescriptor::State state = entry->Read();
    if (!state.Modified || (is_stop && entry->Id() == spared)) continue;
    // After a stop, activities get back the last mode that was no stop.
    Request(solutions_, *state.Record, is_stop ? mode : last_requested_mode_);
  }
  return true;
}

SolverMode SolverModes::ModeFor(const HistoryDescriptor& entry) const {
  // An entry's own requested mode goes before the session's.
  return entry.Read().RequestedMode.value_or(mode_);
}

SolverMode SolverModes::StartingMode(const HistoryDescriptor& entry) const {
  const std::lock_guard lock(mutex_);
  return ModeFor(entry);
}

void SolverModes::Align(const HistoryDescriptor& entry, CfrSolverActivity& activity) const {
  const std::lock_guard lock(mutex_);
  activity.SetRequestedMode(ModeFor(entry));
}

void SolverModes::CatchUp(const HistoryDescriptor& entry, CfrSolverActivity& activity, SolverMode started) const {
  const std::lock_guard lock(mutex_);
  // If a stop came after a start in `Performance`, the modes differ and the stop is passed on
  // here.
  if (ModeFor(entry) != started) activity.SetRequestedMode(ModeFor(entry));
}

}  // namespace quandrel
