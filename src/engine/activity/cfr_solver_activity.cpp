/*
 * Creates an activity around a stored or given viewer, or starts a flow that solves, and answers
 * other threads while that flow runs. The mutex guards the state and the queue of retarget
 * commands. Readers copy the state under it and then question the solver, or else the viewer,
 * without holding it. Callers steer the flow by setting a mode or queueing a command and notifying
 * `woken_`; disposal cancels the control instead. A status that is no longer active answers the
 * commands still waiting, so their callers are not left hanging.
 */
#include "engine/activity/cfr_solver_activity.h"

#include <atomic>

#include "domain/errors/http_response_exception.h"
#include "engine/activity/cfr_viewer.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

constexpr Duration kRetargetTimeout = std::chrono::minutes(5);

std::string NextName() {
  static std::atomic<int64_t> count = 0;
  return "SolverActivity-" + std::to_string(++count);
}

}  // namespace

// The activity is built before the store is asked, because the lookup uses the activity's own
// normalised key. A null from the store, or having no store, makes `Activate` start the solve.
std::shared_ptr<CfrSolverActivity> CfrSolverActivity::Create(const std::shared_ptr<SolverClarification>& clarification,
                                                             std::shared_ptr<const CfrStaticBuilder> builder,
                                                             const Options& options) {
  const std::shared_ptr<CfrSolverActivity> activity(new CfrSolverActivity(clarification, std::move(builder), options));
  activity->Activate(options.Store ? options.Store->TryRestore(activity->GetCompoundTaskKey(), *clarification->Work(),
                                                               nullptr, options.Control.Token())
                                   : nullptr);
  return activity;
}

// The activity gets a clarification object of its own, to which the viewer's is assigned. The mode
// is `Stopped` because nothing will iterate.
std::shared_ptr<CfrSolverActivity> CfrSolverActivity::Create(std::shared_ptr<const CfrViewer> viewer,
                                                             ControlTokenSource control,
                                                             std::shared_ptr<ISolutionStore> store) {
  const SolverClarification& solved = *viewer->GetData().Clarification;
  const auto clarification = SolverClarification::CreateForTarget(solved.Work(), std::nullopt);
  clarification->Assign(solved);
  const std::shared_ptr<CfrSolverActivity> activity(
      new CfrSolverActivity(clarification, viewer->Static()->GetBuilder(),
                            {.Mode = SolverMode::Stopped, .Control = std::move(control), .Store = std::move(store)}));
  activity->Activate(std::move(viewer));
  return activity;
}

// Members are initialised in the order of their declaration, so `history_` and `state_` must come
// after `clarification_` and `clock_`, which they read once the arguments have been moved away.
// The service stopwatch starts here; the running one does not.
CfrSolverActivity::CfrSolverActivity(std::shared_ptr<SolverClarification> clarification,
                                     std::shared_ptr<const CfrStaticBuilder> builder, Options options)
    : name_(NextName()),
      clarification_(std::move(clarification)),
      builder_(std::move(builder)),
      control_(std::move(options.Control)),
      store_(std::move(options.Store)),
      before_save_(std::move(options.BeforeSave)),
      clock_(std::move(options.Clock)),
      history_(clarification_->Work()->EffectivePrizePool()),
      state_{.RequestedMode = options.Mode, .Running = Stopwatch(clock_), .Service = Stopwatch::StartNew(clock_)} {}

// No other thread knows the activity yet.
void CfrSolverActivity::Activate(std::shared_ptr<const CfrViewer> viewer) {
  if (!viewer) {
    // The lambda's shared pointer keeps the activity alive while the flow runs. `shared_from_this`
    // needs an existing owner, so this cannot move into the constructor.
    StartFlow([self = shared_from_this()] { self->Run(); });
    return;
  }
  state_.Viewer = std::move(viewer);
  state_.Status = HistoryStatus::Finished;
  state_.Service.Stop();
  // No run will follow, so whoever waits on `Ended` must be let through now.
  ended_.TrySetResult();
}

// The copy co-owns the solver or the viewer, so a caller can go on using it after a concurrent
// `Dispose` has emptied the state.
CfrSolverActivity::State CfrSolverActivity::Read() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

void CfrSolverActivity::SetStatus(HistoryStatus status) {
  if (state_.Status == HistoryStatus::Cancelled) return;
  state_.Status = status;
  if (IsActiveStatus(status)) return;
  // Wakes the callers blocked in `Retarget`, which then return false.
  for (const RetargetCommand& command : commands_) command.Answer.TrySetResult(false);
  commands_.clear();
}

void CfrSolverActivity::Dispose() {
  State released;  // Freed once the mutex is.
  {
    const std::lock_guard lock(mutex_);
    // Set before the control is cancelled, so that whatever the flow reports on its way out cannot
    // replace `Cancelled`.
    SetStatus(HistoryStatus::Cancelled);
    released.Solver = std::move(state_.Solver);
    released.Viewer = std::move(state_.Viewer);
  }
  control_.Cancel();
  history_.Clear();
}

SolverMode CfrSolverActivity::RequestedMode() const { return Read().RequestedMode; }

bool CfrSolverActivity::SetRequestedMode(SolverMode mode) {
  const std::lock_guard lock(mutex_);
  const SolverMode current = state_.RequestedMode;
  // The reverse, from `Stopped` to `StoppedExact`, does count as a change.
  if (mode == current || (mode == SolverMode::Stopped && current == SolverMode::StoppedExact)) return false;
  state_.RequestedMode = mode;
  woken_.notify_one();
  return true;
}

bool CfrSolverActivity::Retarget(const CompoundTaskKey& key, const std::stop_token& stop) {
  // Built before the mutex is taken, so a key that raises an error here leaves nothing queued.
  const RetargetCommand command{SolverClarification::Create(key, clarification_->Work())};
  {
    const std::lock_guard lock(mutex_);
    // Checked under the same lock as the push. Otherwise `SetStatus` could empty the queue in
    // between, and the command would wait unanswered until the timeout.
    if (!IsActiveStatus(state_.Status)) return false;
    commands_.push_back(command);
    woken_.notify_one();
  }
  try {
    if (!command.Answer.WaitFor(kRetargetTimeout, *clock_, stop)) {
      // Thrown inside the `try` so that a timeout, like a stop, first attempts to withdraw the
      // command.
      throw HttpResponseException(errors::kSolverMutationTimeout, TimeoutMessage(kRetargetTimeout));
    }
  } catch (...) {
    // A command that the flow has taken is past recall, so its outcome must be told.
    if (Withdraw(command)) throw;
  }
  // Also reached after a timeout or a stop that came too late to withdraw the command.
  return command.Answer.Get();
}

// Matches by the target's pointer, not its contents. False means that the command has left the
// queue: the flow took it, or `SetStatus` refused it.
bool CfrSolverActivity::Withdraw(const RetargetCommand& command) {
  const std::lock_guard lock(mutex_);
  return std::erase_if(commands_, [&](const RetargetCommand& queued) { return queued.Target == command.Target; }) > 0;
}

CompoundTaskKey CfrSolverActivity::GetCompoundTaskKey() const {
  return KeyBuilder{builder_, clarification_}.ToCompoundTaskKey();
}

HistoryStatus CfrSolverActivity::Status() const { return Read().Status; }

std::optional<ErrorReport> CfrSolverActivity::GetErrorReport() const { return Read().ErrorReport; }

// Zero while there is neither a solver nor a viewer.
int64_t CfrSolverActivity::Revision() const {
  const State state = Read();
  if (state.Solver) return state.Solver->Version();
  return state.Viewer ? state.Viewer->GetData().Revision : 0;
}

SolverStatistics CfrSolverActivity::GetStatistics() const {
  const State state = Read();
  SolverStatistics statistics{.Time = 0, .Revision = 0, .IsRiverRunoutsBackup = false};
  if (state.Solver) statistics = SolverStatistics::Of(*state.Solver);
  // Replaces the whole structure, so the activity's own fields have to be filled in after it.
  if (state.Viewer) statistics = state.Viewer->GetStatistics();
  statistics.Work = clarification_->Work();
  statistics.Clarification = clarification_;
  statistics.Tree = builder_->StructureTree;
  statistics.Status = state.Status;
  statistics.ErrorReport = state.ErrorReport;
  statistics.RunningStopwatch = state.Running.Elapsed();
  statistics.ServiceStopwatch = state.Service.Elapsed();
  // A copy, detached from the history that the activity goes on using.
  statistics.ExploitabilityHistory = std::make_shared<ExploitabilityHistory>(history_);
  statistics.RequestedMode = state.RequestedMode;
  statistics.WorkMode = state.WorkMode;
  statistics.SizeOf = statistics.SizeOf.value_or(0);
  return statistics;
}

std::shared_ptr<const CfrStatic> CfrSolverActivity::Static() const {
  const State state = Read();
  if (state.Solver) return state.Solver->Static();
  return state.Viewer ? state.Viewer->Static() : nullptr;
}

std::shared_ptr<const ISolverAccessor> CfrSolverActivity::GetAccessor(AccessorOptions options) const {
  const State state = Read();
  if (state.Solver) return state.Solver->GetAccessor();
  // Only a viewer is withheld from a caller that reads many rivers; a solver serves either kind.
  return options.ForRivers ? nullptr : state.Viewer;
}

// The runouts matter only to a solver; a viewer is returned whatever they are.
std::shared_ptr<const ISolverAccessor> CfrSolverActivity::GetAccessorForRunouts(Runouts runouts) const {
  const State state = Read();
  if (state.Solver) return state.Solver->GetAccessor(runouts);
  return state.Viewer;
}

std::shared_ptr<const StrategyLockContainer> CfrSolverActivity::StrategyLock() const {
  const State state = Read();
  if (state.Solver) return state.Solver->GetProgress().Locks;
  return state.Viewer ? state.Viewer->GetData().Locks : nullptr;
}

// The backup comes from the solver's current progress during a solve, and from the viewer's data
// afterwards.
std::shared_ptr<const RiverRunoutsBackup> CfrSolverActivity::GetRiverRunoutsBackup() const {
  const State state = Read();
  if (state.Solver) return state.Solver->GetProgress().RiverRunoutsBackup;
  return state.Viewer ? state.Viewer->GetData().RiverBackup : nullptr;
}

std::string CfrSolverActivity::ToString() const {
  const State state = Read();
  ToStringHelper text("CfrSolverActivity");
  // At most one of the solver and the viewer is set, so at most one follows the statistics.
  return GetStatistics().Describe(text.Add(name_)).AddIfPresent(state.Solver).AddIfPresent(state.Viewer).ToString();
}

std::string CfrSolverActivity::ToStringMultilined(std::string_view indent) const {
  const State state = Read();
  return MultilineHelper("CfrSolverActivity", indent)
      .Append(name_, "Name")
      .Append(GetStatistics(), "")
      .Append(state.Solver, "Solver")
      .Append(state.Viewer, "Viewer")
      .ToString();
}

}  // namespace quandrel
