/*
 * Runs CFR on a single river street whose starting ranges come from fixed flop and turn
 * strategies. `SetRunouts` has to come first: it creates and locks the street's strategy rows and
 * derives the reach at the river roots, and without that source `Iterate` does nothing and
 * `Finish` returns nothing. Iterating changes `strategies_` but not the slice, which `Finish`
 * fills, so after more iterations the reach and values that can be read lag behind the strategy
 * until `Finish` runs again.
 */
#include "solver/river/cfr_river_solver.h"

#include "solver/locks/strategy_lock_container.h"

namespace quandrel {

// Members are initialised in the order of their declaration, so the later ones read
// `upper_strategies_` the member, because the parameter is already moved from.
CfrRiverSolver::CfrRiverSolver(std::shared_ptr<const StrategyContainer> upper_strategies,
                               std::shared_ptr<const StrategyLockContainer> locks)
    : upper_strategies_(std::move(upper_strategies)),
      locks_(std::move(locks)),
      calculator_(upper_strategies_->Static()),
      solving_strategy_(Schedule::BigTasks, upper_strategies_->Static()->Tree().Count()),
      strategies_(upper_strategies_->Static()),
      slice_(calculator_, strategies_) {}

CfrRiverSolver& CfrRiverSolver::SetRunouts(Runouts runouts) {
  Preconditions::Equal(runouts.Phase(), Phase::River, "runouts.Phase");
  runouts_ = runouts;
  // The old river's state goes before the lookup, so that the early return below leaves nothing of
  // it to read.
  source_.reset();
  slice_.Clear();
  solving_strategy_.Reset();
  strategies_.ReleaseAll();

  const Street* river = Static()->Streets().Find(runouts);
  if (!river) return *this;
  strategies_.Create({&river, 1});
  // Locks reach only streets that the container has, so the rows must be created first.
  if (locks_) locks_->ApplyTo(strategies_, *river);
  source_.emplace(*upper_strategies_, *river);
  return *this;
}

void CfrRiverSolver::Iterate(int count) {
  if (!source_) return;
  for (int i = 0; i < count; ++i) {
    const RegretUpdate update = solving_strategy_.Advance(Time());
    for (const Owner hero : kOwners) source_->Calculate(calculator_, strategies_, {.Hero = hero, .Update = update});
  }
}

std::optional<Exploitability> CfrRiverSolver::Finish() {
  if (!source_) return std::nullopt;
  return Exploitability::Compute(slice_.Calculate(*source_, {.WithBestResponse = true}),
                                 Static()->GetBuilder()->ExploitabilityScale, static_cast<float>(Time()));
}

std::optional<Cumulative> CfrRiverSolver::GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const {
  return slice_.Values().GetCumulative(node, owner, runouts);
}

std::optional<Counterfactual> CfrRiverSolver::GetCounterfactual(const StructureMeta& node, Owner owner,
                                                                Runouts runouts) const {
  return slice_.Values().GetCounterfactual(node, owner, runouts);
}

std::optional<LocalRanges> CfrRiverSolver::GetStrategy(const StructureMeta& node, Runouts runouts) const {
  return strategies_.GetLocalRanges(node, runouts);
}

std::string CfrRiverSolver::ToString() const {
  return ToStringHelper("CfrRiverSolver").Add(runouts_).AddNamed("Time", Time()).ToString();
}

}  // namespace quandrel
