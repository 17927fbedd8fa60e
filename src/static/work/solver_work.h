#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cards/cards_set.h"
#include "cards/pockets_range.h"
#include "cards/runouts.h"
#include "cards/suit_isomorphism.h"
#include "domain/task/solver_task.h"
#include "domain/user/session.h"
#include "static/work/static_data_mode.h"

namespace quandrel {

class QdTask;
struct QuandrelSettings;
struct SolverTaskDto;

/// A validated task with its cards and ranges parsed: what every tree, street and solver of a solve starts from.
/// It is immutable, so a change gives a new work.
class SolverWork {
 public:
  /// Raises `PreconditionException` for a task that is invalid, whose flop is not three different cards, or whose
  /// runouts repeat a card.
  static std::shared_ptr<const SolverWork> Create(SolverTask task, std::optional<quandrel::Session> session,
                                                  std::shared_ptr<const QdTask> runner,
                                                  const QuandrelSettings& settings);

  /// With a runner of its own, under the settings' thread limit.
  static std::shared_ptr<const SolverWork> CreateDefault(SolverTask task, std::optional<quandrel::Session> session,
                                                         const QuandrelSettings& settings);

  /// This work with suit symmetry on or off whatever the settings say; none leaves it as it is.
  [[nodiscard]] std::shared_ptr<const SolverWork> ApplySuitSymmetry(std::optional<bool> requested) const;

  /// This work under `runner`, unless its own runner has the same limit.
  [[nodiscard]] std::shared_ptr<const SolverWork> WithQdTask(std::shared_ptr<const QdTask> runner) const;

  const SolverTask& Task() const { return task_; }
  const std::optional<quandrel::Session>& Session() const { return session_; }
  const QuandrelSettings& Settings() const { return *settings_; }

  /// Runs all the parallel work of the solve.
  const std::shared_ptr<const QdTask>& Runner() const { return runner_; }

  CardsSet Flop() const { return flop_; }
  const Pair<PocketsRange>& Range() const { return range_; }

  /// The turn and river that the task fixes.
  quandrel::Runouts Runouts() const { return runouts_; }

  /// The swaps of two suits that keep the flop and both ranges, weights included. None when there is no such swap or
  /// symmetry is off.
  std::optional<SuitIsomorphism> SuitSymmetry() const { return suit_symmetry_; }

  quandrel::StaticDataMode StaticDataMode() const;

  /// None also for a rake that takes nothing.
  std::optional<quandrel::Rake> Rake() const;
  bool IsChipModel() const { return !task_.Payouts && !Rake(); }
  double EffectivePrizePool() const { return task_.EffectivePrizePool.value_or(1); }

  /// Node keys; "#" is the root.
  std::string InputId() const;
  std::string OutputId() const;

  /// None for a solve of the whole tree.
  std::optional<Roots> GetRoots() const;

  /// The task in its normal form, from which solution keys are made.
  SolverTaskDto ToDto() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  SolverWork(SolverTask task, std::optional<quandrel::Session> session, std::shared_ptr<const QdTask> runner,
             const QuandrelSettings& settings);

  std::optional<SuitIsomorphism> FindSuitSymmetry(bool requested) const;

  SolverTask task_;
  std::optional<quandrel::Session> session_;
  std::shared_ptr<const QdTask> runner_;
  std::shared_ptr<const QuandrelSettings> settings_;
  CardsSet flop_;
  Pair<PocketsRange> range_;
  quandrel::Runouts runouts_;
  std::optional<SuitIsomorphism> suit_symmetry_;
};

}  // namespace quandrel
