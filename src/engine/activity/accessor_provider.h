#pragma once

#include <cstdint>
#include <memory>

#include "cards/runouts.h"
#include "engine/activity/solver_statistics.h"
#include "static/cfr_static.h"

namespace quandrel {

class CfrSolverActivity;
class ISolverAccessor;
class RiverData;
class RiverRunoutsBackup;
class StrategyLockContainer;

/// A solution as the engine holds it and the commands read it: one activity, or a chain of solutions that ends in one.
/// Any thread may use it. What it hands out co-owns its data, and so stays good after `Dispose`.
class ISolverAccessorProvider {
 public:
  struct AccessorOptions {
    bool ForRivers = false;  ///< The caller will read many rivers, which a finished solution cannot serve.
  };

  virtual ~ISolverAccessorProvider() = default;

  /// The activity that solves, or solved, this solution. Never null.
  virtual std::shared_ptr<CfrSolverActivity> Activity() = 0;

  /// These three never wait for a pass of the solver. The revision grows whenever the answers may have changed.
  virtual HistoryStatus Status() const = 0;
  virtual int64_t Revision() const = 0;
  virtual SolverStatistics GetStatistics() const = 0;

  /// Of the game whose nodes the host names. The static data is null while there is nothing to read.
  virtual std::shared_ptr<const CfrStaticBuilder> Builder() const = 0;
  virtual std::shared_ptr<const CfrStatic> Static() const = 0;

  /// Null while there is nothing to read.
  virtual std::shared_ptr<const ISolverAccessor> GetAccessor(AccessorOptions options) const = 0;
  virtual std::shared_ptr<const ISolverAccessor> GetAccessorForRunouts(Runouts runouts) const = 0;

  /// Null without locks.
  virtual std::shared_ptr<const StrategyLockContainer> StrategyLock() const = 0;

  /// Null unless there is one that is complete and current.
  virtual std::shared_ptr<const RiverRunoutsBackup> GetRiverRunoutsBackup() const = 0;

  /// The summary of one river from the backup that answers for the node there. Null without one, and off the river.
  virtual std::shared_ptr<const RiverData> FindRiverData(const StructureMeta& node, Runouts runouts) const;

  /// Cancels the work and lets go of the data, without waiting. A save that has begun runs to its end.
  virtual void Dispose() = 0;
};

}  // namespace quandrel
