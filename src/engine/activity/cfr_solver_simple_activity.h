#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/activity/solver_statistics.h"
#include "solver/exploitability/exploitability_history.h"
#include "utilities/time/stopwatch.h"

namespace quandrel {

/// Solves a spot on the calling thread, in cycles of light iterations that a measured one closes. It has no modes and
/// saves nothing; only the solver's token cancels it. Other threads may read it meanwhile, without waiting.
class CfrSolverSimpleActivity {
 public:
  /// With neither limit nor target, the run goes on until it is cancelled.
  struct Options {
    int SlicesPerIteration = 25;  ///< The iterations of a cycle.
    std::optional<int> IterationLimit;
    std::optional<float> TargetRelative;
  };

  /// The end of the first cycle that left the relative exploitability below some level.
  struct Milestone {
    int Iterations = 0;
    Duration Time{};

    std::string ToString() const;
    bool operator==(const Milestone&) const = default;
  };

  CfrSolverSimpleActivity(std::shared_ptr<CfrSolver> solver, Options options);

  /// Ends `Ready`, with the solver's values published. A failure or a cancellation shows in the status, and is raised.
  void Run();

  CfrSolver& Solver() const { return *solver_; }

  /// The share of the iteration limit that is done; 0 without a limit.
  double Progress() const;

  std::optional<Milestone> TimeFor1Percent() const { return Read().TimeFor1Percent; }
  std::optional<Milestone> TimeFor05Percent() const { return Read().TimeFor05Percent; }
  SolverStatistics GetStatistics() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  struct State {
    HistoryStatus Status = HistoryStatus::Initializing;
    std::optional<quandrel::ErrorReport> ErrorReport;
    Stopwatch Running;
    Stopwatch Service;
    std::optional<Milestone> TimeFor1Percent;
    std::optional<Milestone> TimeFor05Percent;
  };

  State Read() const;
  void Start();
  bool RunCycle();
  void NoteMilestones(double relative);
  bool IsAtLimit() const;
  void End(const std::exception_ptr& failure);

  const std::string name_;
  const std::shared_ptr<CfrSolver> solver_;
  const Options options_;
  ExploitabilityHistory history_;

  mutable std::mutex mutex_;
  State state_;
};

}  // namespace quandrel
