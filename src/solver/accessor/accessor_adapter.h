#pragma once

#include <memory>

#include "calculator/strategy_container.h"
#include "solver/accessor/solver_accessor.h"
#include "solver/backup/cfr_backup.h"

namespace quandrel {

/// Answers values from a backup and strategies from a container, and co-owns both. It takes no lock.
class AccessorAdapter final : public ISolverAccessor {
 public:
  AccessorAdapter(std::shared_ptr<const CfrBackup> backup, std::shared_ptr<const StrategyContainer> strategies)
      : backup_(std::move(backup)), strategies_(std::move(strategies)) {}

  const std::shared_ptr<const CfrBackup>& Backup() const { return backup_; }
  const std::shared_ptr<const StrategyContainer>& Strategies() const { return strategies_; }

  const std::shared_ptr<const CfrStatic>& Static() const override { return strategies_->Static(); }

  /// On a street that the container has, reach that the backup lacks is calculated, as for a loaded solution.
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override;
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override;

 private:
  std::shared_ptr<const CfrBackup> backup_;
  std::shared_ptr<const StrategyContainer> strategies_;
};

}  // namespace quandrel
