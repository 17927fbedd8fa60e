/*
 * Gathers a solver's own figures and renders statistics as text, on one line or several. Of fills
 * the fields a solver can answer for, and an activity adds the rest before printing. Both
 * renderings leave out most fields that have no value, so a partly filled record still reads well.
 */
#include "engine/activity/solver_statistics.h"

#include "solver/cfr_solver.h"
#include "solver/exploitability/exploitability_history.h"
#include "static/tree/structure_tree.h"
#include "static/work/solver_clarification.h"
#include "static/work/solver_work.h"
#include "utilities/text/formatting.h"

namespace quandrel {
namespace {

// A stopwatch that has counted nothing becomes an empty optional, which the add helpers then skip.
std::optional<Duration> UnlessZero(Duration duration) {
  return duration == Duration::zero() ? std::nullopt : std::optional(duration);
}

}  // namespace

SolverStatistics SolverStatistics::Of(const CfrSolver& solver) {
  const CfrSolver::Progress progress = solver.GetProgress();
  // Time takes the solver's Revision, the iteration count, while Revision takes its Version.
  return {.Work = solver.Static()->Work(),
          .Tree = solver.Static()->GetBuilder()->StructureTree,
          .Time = progress.Revision,
          .Revision = progress.Version,
          .Exploitability = progress.Exploitability,
          .SizeOf = solver.SizeOf(),
          .IsRiverRunoutsBackup = progress.RiverRunoutsBackup != nullptr};
}

std::string SolverStatistics::PrintMultilined(bool full, std::string_view indent) const {
  std::string text;
  const auto add = [&](const std::string& name, const auto& value) {
    // The test is for presence, not truth: an optional holding false or 0 is still printed, and an
    // empty one or a null pointer is not.
    if (value) text += ToStringLine(name + ": " + ToStringSafe(value), indent);
  };
  if (full || Status != HistoryStatus::Unknown) {
    text += ToStringLine("Status: " + ToStringSafe(Status) + "[" + ToStringSafe(ErrorReport) + "]", indent);
  }
  if (Clarification) text += Clarification->ToStringMultilined(indent);
  // The short form prints the work only when there is no clarification; the full form prints both,
  // then the task.
  if (Work && (full || !Clarification)) text += Work->ToStringMultilined(indent);
  if (Work && full) text += Work->Task().ToStringMultilined(indent);
  add("Session", Session);
  add("Time", Time);
  add("Revision", Revision);
  // Printed even without a tree, with the count left blank.
  text += ToStringLine("Size: " + (Tree ? ToStringSafe(Tree->Nodes().size()) : "") + " nodes", indent);
  add("RunningStopwatch", UnlessZero(RunningStopwatch));
  add("ServiceStopwatch", UnlessZero(ServiceStopwatch));
  add("Evs", Evs);
  add("Exploitability", Exploitability);
  add("ExploitabilityHistory", ExploitabilityHistory);
  add("RequestedMode", RequestedMode);
  add("WorkMode", WorkMode);
  add("SizeOf", SizeOf ? std::optional(ToSizeString(*SizeOf)) : std::nullopt);
  add("IsRiverRunoutsBackup", IsRiverRunoutsBackup);
  return text;
}

// Returns the helper it was given, so callers can add their own entries before or after. The tree
// size, the history and the solver's bytes appear only in the multi-line text.
ToStringHelper& SolverStatistics::Describe(ToStringHelper& text) const {
  const auto add = [&](std::string_view name, const auto& value) {
    if (value) text.AddNamed(name, value);
  };
  if (Status != HistoryStatus::Unknown) text.Add(Status);
  text.AddIfPresent(ErrorReport).AddIfPresent(Work);
  add("Session", Session);
  add("Time", Time);
  add("Revision", Revision);
  add("RunningStopwatch", UnlessZero(RunningStopwatch));
  add("ServiceStopwatch", UnlessZero(ServiceStopwatch));
  add("Evs", Evs);
  text.AddIfPresent(Exploitability);
  add("RequestedMode", RequestedMode);
  add("WorkMode", WorkMode);
  add("IsRiverRunoutsBackup", IsRiverRunoutsBackup);
  return text;
}

std::string SolverStatistics::ToString() const {
  ToStringHelper text("SolverStatistics");
  return Describe(text).ToString();
}

}  // namespace quandrel
