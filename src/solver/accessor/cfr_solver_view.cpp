/*
 * Answers flop and turn queries from one fixed copy and river queries from a second, replaceable
 * one. The constructor takes both at the same moment. RiverStrategies captures the rivers of a
 * whole turn when a query leaves those at hand, and RiverValues calculates values on demand. River
 * queries hold the mutex from lookup to answer, while the upper streets need none.
 */
#include "solver/accessor/cfr_solver_view.h"

namespace quandrel {
namespace {

std::vector<const Street*> RiverOf(const StreetLocator& streets, Runouts runouts) {
  const Street* river = streets.Find(runouts, Phase::River);
  return river ? std::vector{river} : std::vector<const Street*>{};
}

}  // namespace

// The declaration order matters: upper_ copies from rivers_, which must exist by then.
CfrSolverView::CfrSolverView(const std::shared_ptr<CfrSolver>& solver, Runouts runouts)
    : solver_(solver),
      rivers_(std::make_unique<Rivers>(solver->Capture(RiverOf(solver->Static()->Streets(), runouts)),
                                       solver->view_calculator_)),
      upper_(rivers_->Moment.Upper) {}

std::optional<Cumulative> CfrSolverView::GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const {
  if (node.Phase != Phase::River) return upper_.GetCumulative(node, owner, runouts);
  const std::lock_guard lock(rivers_mutex_);
  return RiverValues(runouts).GetCumulative(node, owner, runouts);
}

std::optional<Counterfactual> CfrSolverView::GetCounterfactual(const StructureMeta& node, Owner owner,
                                                               Runouts runouts) const {
  if (node.Phase != Phase::River) return upper_.GetCounterfactual(node, owner, runouts);
  const std::lock_guard lock(rivers_mutex_);
  return RiverValues(runouts).GetCounterfactual(node, owner, runouts);
}

std::optional<LocalRanges> CfrSolverView::GetStrategy(const StructureMeta& node, Runouts runouts) const {
  if (node.Phase != Phase::River) return upper_.GetStrategy(node, runouts);
  const std::lock_guard lock(rivers_mutex_);
  return RiverStrategies(runouts).GetLocalRanges(node, runouts);
}

// A query that leaves its own river goes through all those of a turn, and should not wait an iteration for each.
const StrategyContainer& CfrSolverView::RiverStrategies(Runouts runouts) const {
  const StreetLocator& streets = Static()->Streets();
  const Street* river = streets.Find(runouts, Phase::River);
  if (river && !rivers_->Moment.Rivers->GetStrategy(*river, Owner::IP)) {
    const Street& turn = *streets.Find(runouts, Phase::Turn);
    // The old slice goes with the old strategies, so no value outlives the copy it was calculated
    // from.
    rivers_ = std::make_unique<Rivers>(solver_->Capture(turn.Children), solver_->view_calculator_);
  }
  return *rivers_->Moment.Rivers;
}

const CfrBackup& CfrSolverView::RiverValues(Runouts runouts) const {
  // Called for its effect: it may replace rivers_, so the slice must be looked at after it.
  RiverStrategies(runouts);
  const Street* river = Static()->Streets().Find(runouts, Phase::River);
  if (river && !rivers_->Slice.Values().Contains(*river)) {
    // The reach comes from the upper streets of the rivers' own moment, because upper_ may be from
    // an earlier one.
    rivers_->Slice.Calculate(RiverCumulativeSource(*rivers_->Moment.Upper.Strategies(), *river));
  }
  return rivers_->Slice.Values();
}

}  // namespace quandrel
