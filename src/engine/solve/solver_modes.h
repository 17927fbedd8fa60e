#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "domain/task/solver_mode.h"
#include "utilities/guid.h"

namespace quandrel {

class CfrSolverActivity;
class HistoryDescriptor;
class LiveSolutions;
class SessionHistory;

/// The mode of a session as a whole, and the passing of requested modes to its activities. For any thread.
class SolverModes {
 public:
  /// A place in the sequence of the user's requests for a mode.
  enum class Moment : int64_t {};

  SolverModes(const SessionHistory& history, const LiveSolutions& solutions)
      : history_(history), solutions_(solutions) {}

  /// These three are those of `UserSolutionEngine`.
  SolverMode Mode() const;
  bool SetRequestedMode(HistoryDescriptor& entry, SolverMode mode);
  bool SetUserMode(SolverMode mode, const std::optional<Guid>& spared = std::nullopt);

  Moment Now() const;

  /// Lifts a stop of the session for a calculation that was `requested` then. A mode that was asked for since holds.
  void Resume(Moment requested);

  /// Gives an activity that the entry joins the mode in which a new one would start.
  void Align(const HistoryDescriptor& entry, CfrSolverActivity& activity) const;

  /// The mode in which an activity for the entry is to start.
  SolverMode StartingMode(const HistoryDescriptor& entry) const;

  /// Passes on a request that came while the activity, which started in `started`, could not be found yet.
  void CatchUp(const HistoryDescriptor& entry, CfrSolverActivity& activity, SolverMode started) const;

 private:
  bool ApplyUserMode(SolverMode mode, const std::optional<Guid>& spared);
  SolverMode ModeFor(const HistoryDescriptor& entry) const;

  const SessionHistory& history_;
  const LiveSolutions& solutions_;

  mutable std::mutex mutex_;  ///< Also keeps the activities' modes in the order of the requests.
  SolverMode mode_ = SolverMode::Performance;
  SolverMode last_requested_mode_ = SolverMode::Performance;  ///< Never a stop.
  int64_t requests_ = 0;
};

}  // namespace quandrel
