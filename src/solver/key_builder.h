#pragma once

#include <memory>
#include <vector>

#include "static/cfr_static.h"
#include "static/work/solver_clarification.h"

namespace quandrel {

class CfrSolver;
class StrategyLockContainer;

/// A solve's target and locks together with the recipe of its static data. Each call reads them as they are then.
struct KeyBuilder {
  std::shared_ptr<const quandrel::CfrStaticBuilder> CfrStaticBuilder;
  std::shared_ptr<SolverClarification> Clarification;

  /// With the solver's locks and no target.
  static KeyBuilder For(const CfrSolver& solver);

  /// The key in its normal form, under which the solution is stored.
  CompoundTaskKey ToCompoundTaskKey() const;

  /// A new solver with the locks applied.
  std::shared_ptr<CfrSolver> CreateSolver(const ControlToken& control = {}) const;

  /// Replaces the clarification's locks by the entries of `locks`, which may be null.
  void AddLocks(const StrategyLockContainer* locks) const;

  std::vector<LockEntry> NormalizeLocks() const;
};

}  // namespace quandrel
