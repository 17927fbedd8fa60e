/*
 * Drives a solver on the calling thread until a limit, a target or an exception ends the run,
 * recording measurements, timings and the outcome. Run calls Start, repeats RunCycle until it
 * returns false, takes a last measurement, and settles the status through End on success and
 * failure alike. The mutex guards state_; the statistics and texts join a copy of it with what the
 * solver reports of itself.
 */
#include "engine/activity/cfr_solver_simple_activity.h"

#include <atomic>

#include "solver/cfr_solver.h"
#include "utilities/text/formatting.h"

namespace quandrel {
namespace {

constexpr std::string_view kTitle = "CfrSolverSimpleActivity";

std::string NextName() {
  // Atomic, so activities built at once on several threads still get different names; the first
  // ends in "-1".
  static std::atomic<int64_t> count = 0;
  return std::string(kTitle) + "-" + std::to_string(++count);
}

double RelativeOf(const Exploitability& exploitability) { return exploitability.Value() / exploitability.Scale(); }

}  // namespace

std::string CfrSolverSimpleActivity::Milestone::ToString() const {
  return "(" + std::to_string(Iterations) + ", " + FormatDuration(Time) + ")";
}

CfrSolverSimpleActivity::CfrSolverSimpleActivity(std::shared_ptr<CfrSolver> solver, Options options)
    : name_(NextName()), solver_(std::move(solver)), options_(options) {}

void CfrSolverSimpleActivity::Run() {
  try {
    Start();
    while (RunCycle()) continue;
    history_.AddSample(*solver_->Finish());
  } catch (...) {
    // The status is settled before the exception goes on, so whoever catches it can already read
    // the outcome.
    End(std::current_exception());
    throw;
  }
  End(nullptr);
}

void CfrSolverSimpleActivity::Start() {
  std::unique_lock lock(mutex_);
  state_.Service.Start();
  // Released for the measurement below, so that Read need not wait for it. The service time covers
  // that measurement, while the running time starts after it.
  lock.unlock();

  const std::shared_ptr<const Exploitability> known = solver_->GetProgress().Exploitability;
  history_.AddSample(*(known ? known : solver_->Finish()));

  lock.lock();
  state_.Status = HistoryStatus::Running;
  state_.Running.Start();
}

// False after the last one.
bool CfrSolverSimpleActivity::RunCycle() {
  // Counting from 1 leaves the cycle's last iteration to Iterate: with 25 slices, at most 24 light
  // ones come first.
  for (int slice = 1; slice < options_.SlicesPerIteration && !IsAtLimit(); ++slice) solver_->IterateSlices();
  const std::shared_ptr<const Exploitability> exploitability = solver_->Iterate();
  history_.AddSample(*exploitability);
  const double relative = RelativeOf(*exploitability);
  NoteMilestones(relative);
  return !IsAtLimit() && !(options_.TargetRelative && relative <= *options_.TargetRelative);
}

void CfrSolverSimpleActivity::NoteMilestones(double relative) {
  const int iterations = solver_->Revision();
  const std::lock_guard lock(mutex_);
  const Milestone now{iterations, state_.Running.Elapsed()};
  // A milestone is set once and stays even if the exploitability rises again. If the first
  // measurement is 0.004, both get the same moment.
  if (!state_.TimeFor1Percent && relative < 0.01) state_.TimeFor1Percent = now;
  if (!state_.TimeFor05Percent && relative < 0.005) state_.TimeFor05Percent = now;
}

bool CfrSolverSimpleActivity::IsAtLimit() const {
  return options_.IterationLimit && solver_->Revision() >= *options_.IterationLimit;
}

void CfrSolverSimpleActivity::End(const std::exception_ptr& failure) {
  const std::lock_guard lock(mutex_);
  state_.Running.StopIfRunning();
  state_.Service.StopIfRunning();
  // Once cancellation is requested, a failure of whatever kind counts as cancelled and leaves no
  // error report.
  if (!failure) {
    state_.Status = HistoryStatus::Ready;
  } else if (solver_->Token().IsCancellationRequested() || StatusOfException(failure) == HistoryStatus::Cancelled) {
    state_.Status = HistoryStatus::Cancelled;
  } else {
    state_.Status = HistoryStatus::Failed;
    state_.ErrorReport = ErrorReport::Create(failure, solver_->Static()->Work()->Settings());
  }
}

CfrSolverSimpleActivity::State CfrSolverSimpleActivity::Read() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

double CfrSolverSimpleActivity::Progress() const {
  // The cast avoids a whole-number division: 50 of 200 gives 0.25, not 0.
  return options_.IterationLimit ? static_cast<double>(solver_->Revision()) / *options_.IterationLimit : 0;
}

SolverStatistics CfrSolverSimpleActivity::GetStatistics() const {
  const State state = Read();
  SolverStatistics statistics = SolverStatistics::Of(*solver_);
  statistics.Status = state.Status;
  statistics.ErrorReport = state.ErrorReport;
  statistics.RunningStopwatch = state.Running.Elapsed();
  statistics.ServiceStopwatch = state.Service.Elapsed();
  statistics.ExploitabilityHistory = std::make_shared<ExploitabilityHistory>(history_);
  statistics.Revision.reset();
  statistics.IsRiverRunoutsBackup.reset();
  return statistics;
}

std::string CfrSolverSimpleActivity::ToString() const {
  const State state = Read();
  ToStringHelper text(kTitle);
  GetStatistics().Describe(text.Add(name_));
  if (state.TimeFor1Percent) text.AddNamed("TimeFor1Percent", state.TimeFor1Percent);
  if (state.TimeFor05Percent) text.AddNamed("TimeFor05Percent", state.TimeFor05Percent);
  return text.ToString();
}

std::string CfrSolverSimpleActivity::ToStringMultilined(std::string_view indent) const {
  const State state = Read();
  const SolverStatistics statistics = GetStatistics();
  MultilineHelper text(kTitle, indent);
  text.Append(statistics, "");
  const auto add = [&](const std::string& level, const std::optional<Milestone>& milestone) {
    if (milestone) text.Append(level + " reached in " + milestone->ToString(), "");
  };
  add("1% limit", state.TimeFor1Percent);
  add("0.5% limit", state.TimeFor05Percent);
  // Unlike the two above, this is no first crossing but the present level, with the iterations and
  // running time so far. Time can be dereferenced because SolverStatistics::Of fills it.
  add(statistics.Exploitability ? ToPercentString(RelativeOf(*statistics.Exploitability)) : "",
      Milestone{*statistics.Time, statistics.RunningStopwatch});
  return text.ToString();
}

}  // namespace quandrel
