// The flow of a `CfrSolverActivity`. Nothing else steps its solver.

#include <malloc.h>

#include "engine/activity/cfr_solver_activity.h"
#include "engine/activity/cfr_viewer.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

constexpr int kFirstCheckpoints = 3;
constexpr int kCheckpointPeriod = 25;
constexpr Duration kAccurateInterval = std::chrono::seconds(5);

/// Whether this iteration is always measured, and the target tested after it.
bool IsCheckpoint(int iteration) { return iteration <= kFirstCheckpoints || iteration % kCheckpointPeriod == 0; }

/// The failure's own report, or else the catalogue's word for a fault of ours with what it cost.
ErrorReport ReportUnsaved(const std::exception_ptr& failure, const QuandrelSettings& settings) {
  ErrorReport report = ErrorReport::Create(failure, settings);
  if (!report.ErrorReportDto) {
    report.ErrorReportDto = ErrorReportDto(errors::kContactSupport);
    report.ErrorReportDto->Message = "The solution could not be saved";
  }
  return report;
}

/// Opens at the first try, and then whenever more than its interval has passed since it last did.
class Throttler {
 public:
  Throttler(Duration interval, const Clock& clock) : interval_(interval), clock_(clock) {}

  bool TryPass() {
    const Duration now = clock_.Read();
    if (opened_ && now - *opened_ <= interval_) return false;
    opened_ = now;
    return true;
  }

 private:
  Duration interval_;
  const Clock& clock_;
  std::optional<Duration> opened_;
};

}  // namespace

template <class Change>
void CfrSolverActivity::Update(Change change) {
  const std::lock_guard lock(mutex_);
  if (state_.Status == HistoryStatus::Cancelled) throw ObjectDisposedException(name_);
  change();
}

void CfrSolverActivity::Run() {
  try {
    Conclude(Solve());
  } catch (...) {
    Fail(std::current_exception());
  }
  {
    const std::lock_guard lock(mutex_);
    state_.WorkMode.reset();
    state_.Running.StopIfRunning();
    state_.Service.StopIfRunning();
  }
  // The regrets were mapped apart and are gone already; this returns the many small blocks around them.
  malloc_trim(0);
  ended_.TrySetResult();
}

std::shared_ptr<const CfrViewer> CfrSolverActivity::Solve() {
  const std::shared_ptr<CfrSolver> solver = KeyBuilder{builder_, clarification_}.CreateSolver(control_.Token());
  Update([&] {
    state_.Solver = solver;
    SetStatus(HistoryStatus::Ready);
  });
  while (true) {
    control_.Token().WaitWhilePaused();
    ProcessCommands(*solver);
    if (IsTargetReached(*solver)) {
      // An iteration measures strategies that it is changing, so its word needs confirming.
      solver->Finish();
      if (IsTargetReached(*solver)) break;
    }
    RunStep(*solver);
  }
  Update([&] { SetStatus(HistoryStatus::Finalizing); });
  solver->Finish({.WithRiverBackup = true});
  return CfrViewer::Create(*solver, clarification_);
}

void CfrSolverActivity::Conclude(const std::shared_ptr<const CfrViewer>& viewer) {
  const CompoundTaskKey key = GetCompoundTaskKey();
  std::shared_ptr<CfrSolver> solver;
  Update([&] {
    solver = std::move(state_.Solver);
    state_.Viewer = viewer;
    SetStatus(store_ ? HistoryStatus::Saving : HistoryStatus::Finished);
  });
  solver.reset();  // The save needs no regrets.

  // The host is shown a solution that is being saved as finished, so from here on nothing stops the save, and a save
  // that fails takes nothing from the solution.
  std::optional<ErrorReport> unsaved = store_ ? Save(key, *viewer) : std::nullopt;
  control_.Token().ThrowIfCancellationRequested();
  Update([&] { EndSave(std::move(unsaved)); });
}

std::optional<ErrorReport> CfrSolverActivity::Save(const CompoundTaskKey& key, const CfrViewer& viewer) const {
  if (before_save_) before_save_();
  try {
    store_->Store(key, viewer);
    return std::nullopt;
  } catch (...) {
    // Running out of memory here ends the save alone: the solution is whole, and the host has seen it finished.
    if (Classify(std::current_exception()) == ExceptionKind::Cancellation) throw;
    return ReportUnsaved(std::current_exception(), clarification_->Work()->Settings());
  }
}

void CfrSolverActivity::EndSave(std::optional<ErrorReport> unsaved) {
  state_.IsUnsaved = unsaved.has_value();
  state_.ErrorReport = std::move(unsaved);
  SetStatus(HistoryStatus::Finished);
}

bool CfrSolverActivity::SaveAgain(bool is_file_gone) {
  std::shared_ptr<const CfrViewer> viewer;
  {
    const std::lock_guard lock(mutex_);
    if (!store_ || !(state_.IsUnsaved || is_file_gone) || state_.Status != HistoryStatus::Finished) return false;
    SetStatus(HistoryStatus::Saving);
    viewer = state_.Viewer;
  }
  StartFlow([self = shared_from_this(), viewer] {
    std::optional<ErrorReport> unsaved;
    try {
      unsaved = self->Save(self->GetCompoundTaskKey(), *viewer);
    } catch (...) {
      unsaved = ReportUnsaved(std::current_exception(), self->clarification_->Work()->Settings());
    }
    const std::lock_guard lock(self->mutex_);
    self->EndSave(std::move(unsaved));
  });
  return true;
}

void CfrSolverActivity::Fail(const std::exception_ptr& failure) {
  if (control_.Token().IsCancellationRequested() || StatusOfException(failure) == HistoryStatus::Cancelled) {
    return Dispose();
  }
  const std::lock_guard lock(mutex_);
  state_.ErrorReport = ErrorReport::Create(failure, clarification_->Work()->Settings());
  SetStatus(HistoryStatus::Failed);
}

void CfrSolverActivity::RunStep(CfrSolver& solver) {
  const SolverMode mode = RequestedMode();
  Update([&] { state_.WorkMode = mode; });
  if (mode == SolverMode::StoppedExact) {
    SetRunning(true);
    history_.AddSample(*solver.Finish());
  }
  if (mode == SolverMode::Stopped || mode == SolverMode::StoppedExact) {
    SetRunning(false);
    WaitOutMode(solver, mode);
  } else {
    SetRunning(true);
    Iterate(solver, mode);
  }
  Update([&] {
    state_.WorkMode.reset();
    state_.Running.StopIfRunning();
  });
}

void CfrSolverActivity::SetRunning(bool is_running) {
  Update([&] {
    SetStatus(is_running ? HistoryStatus::Running : HistoryStatus::Ready);
    state_.Running.StopIfRunning();
    if (is_running) state_.Running.Start();
  });
}

void CfrSolverActivity::Iterate(CfrSolver& solver, SolverMode mode) {
  Throttler throttler(kAccurateInterval, *clock_);
  for (bool is_first = true;; is_first = false) {
    control_.Token().WaitWhilePaused();
    if (IsTargetReached(solver) || RequestedMode() != mode) return;

    const bool is_due = IsCheckpoint(solver.Revision() + 1) || mode == SolverMode::Report ||
                        (mode == SolverMode::Accurate && throttler.TryPass());
    if (is_due || is_first) {
      history_.AddSample(*solver.Iterate());
    } else {
      solver.IterateSlices();
    }
    if (mode == SolverMode::Report) solver.Evaluate();
    if (ProcessCommands(solver)) return;
  }
}

void CfrSolverActivity::WaitOutMode(CfrSolver& solver, SolverMode mode) {
  do {
    std::unique_lock lock(mutex_);
    woken_.wait(lock, control_.Token().StopToken(), [&] { return state_.RequestedMode != mode || !commands_.empty(); });
    if (commands_.empty()) return;
  } while (!ProcessCommands(solver));
}

bool CfrSolverActivity::IsTargetReached(const CfrSolver& solver) const {
  const CfrSolver::Progress progress = solver.GetProgress();
  return IsCheckpoint(progress.Revision) && progress.Exploitability &&
         clarification_->IsTargetReached(progress.Exploitability->Value(), progress.Exploitability->Scale());
}

bool CfrSolverActivity::ProcessCommands(CfrSolver& solver) {
  bool is_changed = false;
  while (const std::optional<RetargetCommand> command = TakeCommand()) is_changed |= Execute(*command, solver);
  return is_changed;
}

std::optional<CfrSolverActivity::RetargetCommand> CfrSolverActivity::TakeCommand() {
  const std::lock_guard lock(mutex_);
  if (commands_.empty()) return std::nullopt;
  const RetargetCommand command = commands_.front();
  commands_.pop_front();
  return command;
}

bool CfrSolverActivity::Execute(const RetargetCommand& command, CfrSolver& solver) {
  try {
    // The locks go first: if they are refused, the solve goes on as it was.
    solver.ApplyLocks(command.Target->Locks());
    solver.Reset();
    clarification_->Assign(*command.Target);
    history_.Clear();
    Update([&] { state_.Running.Reset(); });
    return command.Answer.TrySetResult(true);
  } catch (...) {
    command.Answer.TrySetException(std::current_exception());
    if (IsCancellation(std::current_exception())) throw;
    return false;
  }
}

}  // namespace quandrel
