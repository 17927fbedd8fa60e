#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "domain/history/history_status.h"
#include "domain/task/solver_mode.h"
#include "domain/user/session.h"
#include "engine/activity/error_report.h"
#include "utilities/pair.h"
#include "utilities/time/duration.h"

namespace quandrel {

class CfrSolver;
class Exploitability;
class ExploitabilityHistory;
class SolverClarification;
class SolverWork;
class StructureTree;

/// The state of a solve at one moment. Any pointer may be null.
struct SolverStatistics {
  std::shared_ptr<const SolverWork> Work;
  std::optional<quandrel::Session> Session;  ///< Left to the command that hands the statistics out.
  std::shared_ptr<const SolverClarification> Clarification;
  std::shared_ptr<const StructureTree> Tree;
  HistoryStatus Status = HistoryStatus::Unknown;
  std::optional<quandrel::ErrorReport> ErrorReport;
  Duration RunningStopwatch{};  ///< Spent iterating.
  Duration ServiceStopwatch{};  ///< From the start of the run to its end, stops included.
  std::optional<int> Time;      ///< Iterations.
  std::optional<int64_t> Revision;
  std::optional<Pair<double>> Evs;  ///< Only of a chained solution; any other has them in its exploitability.
  /// Only of a chained solution: another solution of its line is still being read back, and until it is, `Evs` can be
  /// had of none of the whole game.
  bool IsLineOpening = false;
  std::shared_ptr<const quandrel::Exploitability> Exploitability;
  std::shared_ptr<const quandrel::ExploitabilityHistory> ExploitabilityHistory;
  std::optional<SolverMode> RequestedMode;
  std::optional<SolverMode> WorkMode;
  std::optional<int64_t> SizeOf;  ///< The solver's bytes.
  std::optional<bool> IsRiverRunoutsBackup;

  /// What a solver knows of itself; the rest is left to its activity. It never waits for a pass.
  static SolverStatistics Of(const CfrSolver& solver);

  /// The answer of `GetReport`: the multi-line text with the work and its task spelled out.
  std::string ToReport() const { return PrintMultilined(true, ""); }
  std::string ToStringMultilined(std::string_view indent = "") const { return PrintMultilined(false, indent); }

  /// Adds the entries of the one-line text to `text`.
  ToStringHelper& Describe(ToStringHelper& text) const;
  std::string ToString() const;

  bool operator==(const SolverStatistics&) const = default;

 private:
  std::string PrintMultilined(bool full, std::string_view indent) const;
};

}  // namespace quandrel
