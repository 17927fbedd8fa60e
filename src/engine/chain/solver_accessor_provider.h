#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "engine/activity/cfr_solver_activity.h"
#include "engine/activity/solve_context.h"
#include "engine/chain/chain_entry.h"

namespace quandrel {

/// A solution that starts inside another one, together with those of its line of ancestors that are known. It reads as
/// one solution of the top-level game: each node is answered by the newest solution whose subtree holds it, and by no
/// other, so a subtree whose line is lost answers for itself alone.
class SolverAccessorProvider final : public ISolverAccessorProvider,
                                     public std::enable_shared_from_this<SolverAccessorProvider> {
 public:
  struct Link {
    CompoundTaskKey Key;    ///< Normalised.
    bool AllowData = true;  ///< False for a solution that only lends the line its game.

    /// The ancestor's activity, if the engine has it. Its solution is then shared, even while it is being saved or when
    /// it never is, rather than restored.
    std::shared_ptr<const CfrSolverActivity> Live;
  };

  /// `line` starts at the top-level solution, or at the one to open if none of its ancestors is known, and ends with
  /// the one to open. That one is `restored` unless this is null, and else an activity made with `options`. The
  /// ancestors are restored in the background.
  static std::shared_ptr<SolverAccessorProvider> Create(std::span<const Link> line, const SolveContext& context,
                                                        std::shared_ptr<const CfrViewer> restored,
                                                        const CfrSolverActivity::Options& options);

  /// Waits for the ancestors to be restored, and gives whether each of those that gives data was: a line that has lost
  /// one has no figures of the whole game. Raises the failure of a restore.
  bool OpensWholeLine() const;

  std::shared_ptr<CfrSolverActivity> Activity() override { return activity_; }
  HistoryStatus Status() const override;
  int64_t Revision() const override;

  /// The activity's, with the line's status, revision and EVs. While the solver runs, the EVs may lag behind.
  SolverStatistics GetStatistics() const override;

  std::shared_ptr<const CfrStaticBuilder> Builder() const override { return entries_.front().Builder; }
  std::shared_ptr<const CfrStatic> Static() const override;
  std::shared_ptr<const ISolverAccessor> GetAccessor(AccessorOptions options) const override;
  std::shared_ptr<const ISolverAccessor> GetAccessorForRunouts(Runouts runouts) const override;
  std::shared_ptr<const StrategyLockContainer> StrategyLock() const override;
  std::shared_ptr<const RiverRunoutsBackup> GetRiverRunoutsBackup() const override;
  std::shared_ptr<const RiverData> FindRiverData(const StructureMeta& node, Runouts runouts) const override;
  void Dispose() override;

 private:
  struct KnownEvs {
    int64_t Revision = -1;
    std::optional<Pair<double>> Evs;
  };

  SolverAccessorProvider() = default;

  void AddAncestor(const Link& link, std::shared_ptr<const CfrStaticBuilder> builder,
                   const CfrSolverActivity::Options& options);
  std::optional<Pair<double>> GetEvs() const;
  std::optional<Pair<double>> UpdateEvs() const;

  std::vector<ChainEntry> entries_;  ///< In the line's order; the last one holds `activity_`.
  std::shared_ptr<CfrSolverActivity> activity_;
  std::shared_ptr<const CfrStatic> top_static_;  ///< Null for a line without ancestors, whose own game is the top's.

  mutable std::mutex mutex_;
  mutable KnownEvs evs_;
  mutable std::optional<Completion<>> evs_update_;
};

}  // namespace quandrel
