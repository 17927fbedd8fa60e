/*
 * Runs the solve: each iteration does one pass per player that updates the strategies, and its
 * results are published as progress. Public methods that change or copy the strategies hold
 * `gate_` while they do, and helpers such as `BeginIteration` and `TakeSnapshot` count on the
 * caller to hold it. `progress_mutex_` is taken for moments only, so `GetProgress` does not wait
 * for a pass. Recorded passes fill a backup that snapshots share with readers; once shared, it is
 * replaced and not written again.
 */
#include "solver/cfr_solver.h"

#include "solver/accessor/cfr_solver_view.h"
#include "solver/accessor/river_runouts_backup.h"
#include "solver/backup/cfr_backup_writer.h"
#include "solver/locks/strategy_lock_container.h"
#include "static/tree/cfr_calculator_estimator.h"
#include "utilities/text/formatting.h"

namespace quandrel {
namespace {

/// The subtree to solve and the path to it.
TreeFilter CreateTreeFilter(const StructureTree& tree) {
  const SolverWork& work = *tree.Work();
  const StructureMeta* root = tree.MetaByKey(work.OutputId());
  if (!root) Preconditions::FailWith("OutputId", "The tree has no node ", work.OutputId());
  // The root must lie on the street of the runouts or a later one: runouts with a turn card cannot
  // lead to a flop node.
  if (work.Runouts().Phase() > root->Phase) Preconditions::ThrowFailure("", ToStringSafe(work.GetRoots()));
  return {root->Index, work.Runouts(), tree, TreeFilter::Path::FromRoot};
}

}  // namespace

std::shared_ptr<CfrSolver> CfrSolver::Create(const std::shared_ptr<const CfrStatic::Builder>& builder,
                                             const ControlToken& token, Schedule schedule) {
  token.ThrowIfCancellationRequested();
  // The estimate needs the tree alone, so memory is checked before the static data is built.
  CfrCalculatorEstimator{GetStatistics(builder->Tree())}.EnsureMemory(token);
  return std::make_shared<CfrSolver>(CfrStatic::Build(builder, token), token, schedule);
}

CfrSolver::CfrSolver(std::shared_ptr<const CfrStatic> cfr_static, ControlToken token, Schedule schedule)
    : static_(std::move(cfr_static)),
      token_(std::move(token)),
      tree_filter_(CreateTreeFilter(static_->Tree())),
      calculator_(static_, tree_filter_),
      view_calculator_(static_),
      solving_strategy_(schedule, static_->Tree().Count()),
      strategies_(static_, {.IsBiased = true}) {
  for (const Phase phase : kPostflopPhases) strategies_.Create(phase, token_);
  strategies_size_ = strategies_.SizeOf();
}

std::shared_ptr<const Exploitability> CfrSolver::Iterate() {
  const std::lock_guard gate(gate_);
  const auto targets = RunRecordedPasses({.Update = BeginIteration(), .WithBestResponse = true});
  // Revision is not yet raised here, so the iteration that takes it from 7 to 8 is measured at
  // 7.5, as the strategies change during these passes.
  const auto exploitability = Measure(targets, static_cast<float>(progress_.Revision) + 0.5f);
  UpdateProgress([&](Progress& progress) {
    progress.Exploitability = exploitability;
    ++progress.Revision;
    ++progress.Version;
  });
  return exploitability;
}

void CfrSolver::IterateSlices() {
  const std::lock_guard gate(gate_);
  RunPasses({.Update = BeginIteration()});
  UpdateProgress([](Progress& progress) { ++progress.Revision; });
}

std::shared_ptr<const Exploitability> CfrSolver::Evaluate() {
  const std::lock_guard gate(gate_);
  const auto exploitability = Measure(RunPasses({.WithBestResponse = true}), static_cast<float>(progress_.Revision));
  UpdateProgress([&](Progress& progress) { progress.Exploitability = exploitability; });
  return exploitability;
}

std::shared_ptr<const Exploitability> CfrSolver::Finish(FinishOptions options) {
  const std::lock_guard gate(gate_);
  // A second call on unchanged strategies skips the passes and may still add the river backup. The
  // flag is set only after they succeed, so a failed call can be repeated.
  if (!is_finished_) {
    const auto targets = RunRecordedPasses({.WithBestResponse = true});
    const auto exploitability = Measure(targets, static_cast<float>(progress_.Revision));
    UpdateProgress([&](Progress& progress) {
      progress.Exploitability = exploitability;
      ++progress.Version;
    });
    is_finished_ = true;
  }
  if (options.WithRiverBackup && !progress_.RiverRunoutsBackup) {
    const auto rivers = std::make_shared<RiverRunoutsBackup>(static_);
    rivers->Fill(calculator_, strategies_, token_);
    UpdateProgress([&](Progress& progress) {
      progress.RiverRunoutsBackup = rivers;
      ++progress.Version;
    });
  }
  return progress_.Exploitability;
}

void CfrSolver::ApplyLocks(const std::vector<LockEntry>& entries) {
  // Entries are turned into locks before the gate is taken, so entries that throw leave the solver
  // as it was.
  const auto locks = StrategyLockContainer::FromEntries(*static_->GetBuilder(), entries);
  const std::lock_guard gate(gate_);
  MarkChanged();
  strategies_.ClearLocks();
  if (locks) locks->ApplyTo(strategies_, token_);
  UpdateProgress([&](Progress& progress) { progress.Locks = locks; });
}

void CfrSolver::Reset() {
  const std::lock_guard gate(gate_);
  MarkChanged();
  backup_.reset();
  solving_strategy_.Reset();
  strategies_.Reset();
  // The new value is built from the old one before it replaces it. Version goes on, say from 9 to
  // 10, so that it repeats no earlier number; Locks stay, and the other fields take their
  // defaults.
  UpdateProgress([](Progress& progress) { progress = {.Version = progress.Version + 1, .Locks = progress.Locks}; });
  if (progress_.Locks) progress_.Locks->ApplyTo(strategies_, token_);
}

void CfrSolver::IncrementVersion() {
  const std::lock_guard gate(gate_);
  MarkChanged();
  UpdateProgress([](Progress& progress) { ++progress.Version; });
}

RegretUpdate CfrSolver::BeginIteration() {
  // The checks come first, so a refused iteration has neither advanced the schedule nor dropped a
  // copy. With `FailAt` 3, the iteration that starts at Revision 3 throws.
  token_.ThrowIfCancellationRequested();
  const std::optional<SolverControl>& control = static_->Work()->Task().Control;
  if (control && control->FailAt) Preconditions::NotEqual(progress_.Revision, *control->FailAt, "Time");
  const RegretUpdate update = solving_strategy_.Advance(progress_.Revision);
  MarkChanged();
  return update;
}

// Drops what was derived from the old strategies. Readers that share the upper copy or the rivers
// keep them, as only the solver's own references go. `backup_` stays, and its memory can serve the
// next recorded passes.
void CfrSolver::MarkChanged() {
  is_finished_ = false;
  upper_copy_.reset();
  UpdateProgress([](Progress& progress) { progress.RiverRunoutsBackup.reset(); });
}

Pair<RootCalculatorTarget> CfrSolver::RunPasses(Pass pass) const {
  pass.Token = token_;
  return MakePair([&](Owner hero) {
    pass.Hero = hero;
    return calculator_.Calculate(strategies_, tree_filter_.Runouts(), pass);
  });
}

// The backup is withdrawn while it is written, so a pass that fails publishes no mixture of two iterations.
Pair<RootCalculatorTarget> CfrSolver::RunRecordedPasses(Pass pass) {
  std::shared_ptr<CfrBackup> backup = std::move(backup_);
  // `exchange` stands first so that the flag is cleared in either case. A shared backup is left to
  // its readers and a fresh one is made; otherwise the same rows are written again without new
  // memory.
  if (std::exchange(is_backup_shared_, false) || !backup) {
    backup = std::make_shared<CfrBackup>(static_);
    backup->Preallocate({.MarkAll = true});
  }
  CfrBackupWriter writer(*backup);
  pass.Listener = &writer;
  Pair<RootCalculatorTarget> targets = RunPasses(pass);
  backup_ = std::move(backup);
  return targets;
}

std::shared_ptr<const Exploitability> CfrSolver::Measure(const Pair<RootCalculatorTarget>& targets, float time) const {
  const double scale = static_->GetBuilder()->ExploitabilityScale;
  return std::make_shared<const Exploitability>(Exploitability::Compute(targets, scale, time));
}

AccessorAdapter CfrSolver::Snapshot() {
  const std::lock_guard gate(gate_);
  return TakeSnapshot();
}

std::shared_ptr<const ISolverAccessor> CfrSolver::GetAccessor(Runouts runouts) {
  return std::make_shared<const CfrSolverView>(shared_from_this(), runouts);
}

CfrSolver::Moment CfrSolver::Capture(std::span<const Street* const> rivers) {
  auto copy = std::make_unique<StrategyContainer>(static_);
  const std::lock_guard gate(gate_);
  // Rivers and snapshot are taken under one hold of the gate, or an iteration between them could
  // mix the strategies of two revisions.
  copy->Select(strategies_, rivers);
  return {TakeSnapshot(), std::move(copy)};
}

// A reader's passes leave the progress alone: an exploitability found here could end the solve at another iteration.
AccessorAdapter CfrSolver::TakeSnapshot() {
  if (!backup_) RunRecordedPasses({});
  if (!upper_copy_) {
    const auto copy = std::make_shared<StrategyContainer>(static_);
    // Only flop and turn are copied here; `Capture` picks the rivers it needs. The member is set
    // after both copies succeed, and serves until `MarkChanged`.
    for (const Phase phase : {Phase::Flop, Phase::Turn}) copy->Select(strategies_, phase);
    upper_copy_ = copy;
  }
  // This must follow the passes above, which clear the flag.
  is_backup_shared_ = true;
  return {backup_, upper_copy_};
}

CfrSolver::Progress CfrSolver::GetProgress() const {
  const std::lock_guard lock(progress_mutex_);
  return progress_;
}

// The update runs under the lock, so readers see all its changes or none. It must stay short and
// not ask for the progress again.
void CfrSolver::UpdateProgress(FunctionRef<void(Progress&)> update) {
  const std::lock_guard lock(progress_mutex_);
  update(progress_);
}

std::string CfrSolver::ToString() const {
  // One copy serves the whole text, so the progress it shows belongs to a single moment even while
  // an iteration runs.
  const Progress progress = GetProgress();
  ToStringHelper text("CfrSolver");
  text.Add(static_->Work()).AddNamed("Time", progress.Revision).AddIfPresent(progress.Exploitability);
  text.AddNamed("IsRiverRunoutsBackup", progress.RiverRunoutsBackup != nullptr);
  if (progress.Locks) text.AddNamed("StrategyLock", progress.Locks);
  return text.Add(tree_filter_).ToString();
}

std::string CfrSolver::ToStringMultilined(std::string_view indent) const {
  const Progress progress = GetProgress();
  return MultilineHelper("CfrSolver", indent)
      .Append(static_->Work(), "")
      .Append(progress.Revision, "Time")
      .AppendOnOneLine(progress.Exploitability, "Exploitability")
      .Append(ToSizeString(SizeOf()), "SizeOf")
      .Append(progress.RiverRunoutsBackup != nullptr, "IsRiverRunoutsBackup")
      .Append(progress.Locks, "StrategyLock")
      .Append(tree_filter_, "TreeFilter")
      .ToString();
}

}  // namespace quandrel
