/*
 * Answers queries about a finished solution from two sources. SourceOf picks one for each query:
 * the stored flop and turn data, or a river solver from the cache, which is built from the same
 * strategies and locks. The data is fixed at construction; what changes behind the const methods
 * is the cache of rivers.
 */
#include "engine/activity/cfr_viewer.h"

#include "solver/cfr_solver.h"
#include "solver/river/cfr_river_solver.h"

namespace quandrel {
namespace {

constexpr size_t kCachedRivers = 3;

}  // namespace

std::shared_ptr<const CfrViewer> CfrViewer::Create(CfrSolver& solver,
                                                   std::shared_ptr<const SolverClarification> clarification) {
  const AccessorAdapter snapshot = solver.Snapshot();
  const CfrSolver::Progress progress = solver.GetProgress();
  // The names shift here: the viewer's Time is the solver's Revision, and its Revision is the
  // solver's Version plus one. A solver at version 7 after 300 iterations gives Revision 8 and
  // Time 300.
  return CreateFromData({.Static = solver.Static(),
                         .Clarification = std::move(clarification),
                         .Strategies = snapshot.Strategies(),
                         .Backup = snapshot.Backup(),
                         .RiverBackup = progress.RiverRunoutsBackup,
                         .Locks = progress.Locks,
                         .Exploitability = progress.Exploitability,
                         .Revision = progress.Version + 1,
                         .Time = progress.Revision});
}

std::shared_ptr<const CfrViewer> CfrViewer::CreateFromData(Data data) {
  return std::shared_ptr<const CfrViewer>(new CfrViewer(std::move(data)));
}

// The data is moved into its member first, and the other two members read it from there, so data_
// must stay declared before them. The factory captures this, so it must not be called once the
// viewer is gone.
CfrViewer::CfrViewer(Data data)
    : data_(std::move(data)),
      flop_and_turn_(std::make_shared<AccessorAdapter>(data_.Backup, data_.Strategies)),
      rivers_([this] { return std::make_shared<CfrRiverSolver>(data_.Strategies, data_.Locks); },
              SolveRiverAgain<CfrRiverSolver>, kCachedRivers) {}

std::shared_ptr<const ISolverAccessor> CfrViewer::SourceOf(const StructureMeta& node, Runouts runouts) const {
  // Both conditions are needed: a river node asked about without a river card is answered from the
  // flop and turn data.
  if (node.Phase == Phase::River && runouts.River) return rivers_.Acquire(runouts);
  return flop_and_turn_;
}

std::optional<Cumulative> CfrViewer::GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const {
  // The temporary pointer lives until the whole expression ends, which keeps the river solver on
  // its runouts during the call.
  return SourceOf(node, runouts)->GetCumulative(node, owner, runouts);
}

std::optional<Counterfactual> CfrViewer::GetCounterfactual(const StructureMeta& node, Owner owner,
                                                           Runouts runouts) const {
  return SourceOf(node, runouts)->GetCounterfactual(node, owner, runouts);
}

std::optional<LocalRanges> CfrViewer::GetStrategy(const StructureMeta& node, Runouts runouts) const {
  return SourceOf(node, runouts)->GetStrategy(node, runouts);
}

SolverStatistics CfrViewer::GetStatistics() const {
  return {.Work = data_.Static->Work(),
          .Clarification = data_.Clarification,
          .Tree = data_.Static->GetBuilder()->StructureTree,
          .Status = HistoryStatus::Finished,
          .Time = data_.Time,
          .Revision = data_.Revision,
          .Exploitability = data_.Exploitability,
          .RequestedMode = SolverMode::StoppedExact,
          .WorkMode = SolverMode::StoppedExact,
          .IsRiverRunoutsBackup = data_.RiverBackup != nullptr};
}

std::string CfrViewer::ToString() const {
  ToStringHelper text("CfrViewer");
  return GetStatistics().Describe(text).ToString();
}

std::string CfrViewer::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("CfrViewer", indent).Append(GetStatistics(), "").ToString();
}

}  // namespace quandrel
