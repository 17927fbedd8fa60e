#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/activity/cfr_viewer.h"

class CounterfactualDto;
class RiverDataDto;
class SolverFrameDto;
class StrategyContainerStrategyDto;

namespace quandrel {

/// Puts a solution together from the frames of its file. Whatever does not fit the static data raises
/// `PreconditionException`.
class SolutionAssembler {
 public:
  SolutionAssembler(std::shared_ptr<const CfrStatic> cfr_static,
                    std::shared_ptr<const SolverClarification> clarification, const ControlToken& control);

  /// Frames may come in any order and from many threads at once. Strategies and values of single rivers, which a file
  /// that is not compact has, are passed over.
  void Apply(const SolverFrameDto& frame);

  /// Fails unless every decision of the flop and the turn has been given its strategy.
  CfrViewer::Data Finish() const;

 private:
  struct StreetState {
    std::mutex Mutex;               ///< Guards all that is filled in for the street.
    std::vector<bool> HasStrategy;  ///< By node; only on the flop and the turn.
  };

  void ApplyStrategy(const StrategyContainerStrategyDto& entry);
  void ApplyCounterfactual(const CounterfactualDto& entry);
  void ApplyRiver(const RiverDataDto& dto);

  const std::shared_ptr<const CfrStatic> static_;
  const std::shared_ptr<const SolverClarification> clarification_;
  const std::shared_ptr<const StrategyLockContainer> locks_;
  const std::shared_ptr<StrategyContainer> strategies_;
  const std::shared_ptr<CfrBackup> backup_;
  const std::shared_ptr<RiverRunoutsBackup> rivers_;
  std::atomic<bool> has_rivers_ = false;
  std::vector<StreetState> streets_;  ///< By street index.
};

}  // namespace quandrel
