#pragma once

#include <memory>
#include <string_view>

#include "solver/cfr_solver.h"
#include "support/static_fixture.h"

namespace quandrel {

/// Hearts and spades play alike on this flop, so some listed pockets stand for two and others only for themselves.
inline SolverTask TwoToneTask() { return SmallBettingTask("Kc8d3c", "AcQc,AhQh,AsQs,99", "KQs,7h6h,7s6s,JcTc"); }

/// For tests of convergence: with only a handful of pockets, the current strategies circle an equilibrium for long.
inline SolverTask WideTask() {
  return SmallBettingTask("Kc8d3c", "22+,A2s+,KTs+,QTs+,T9s,98s,AJo+", "22+,A2s+,K9s+,Q9s+,J9s+,76s,65s,ATo+,KJo+");
}

inline std::shared_ptr<CfrSolver> CreateSolver(const SolverTask& task, StaticOptions options = {}) {
  return CfrSolver::Create(BuildStatic(task, options)->ToBuilder());
}

inline void IterateLightly(CfrSolver& solver, int count) {
  for (int i = 0; i < count; ++i) solver.IterateSlices();
}

inline const StructureMeta& NodeOf(const CfrSolver& solver, std::string_view key) {
  return Preconditions::NotNull(solver.Static()->Tree().MetaByKey(key), key);
}

}  // namespace quandrel
