#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "host/library/library.h"
#include "host/solve/spot.h"

namespace quandrel::host {

/// The user pressed Ctrl-C.
struct Interrupted {};

/// The library would not start a solve, since its estimate of the memory needed exceeds what is available. All are in
/// bytes, NaN where the library does not say.
struct MemoryRefused {
  double Estimate = 0;      ///< What the library checks before it starts: the solver's data.
  double Available = 0;     ///< Free, and what this process holds already.
  double TreeEstimate = 0;  ///< The tree's cautious estimate, which adds a margin to `Estimate`.
};

/// The text of a file that holds a key, or the key of the history of one hand in it.
std::string ReadKey(const Library& library, const std::filesystem::path& file);

/// How far a solve has come. A number that it does not have yet is NaN.
struct Progress {
  std::string Status;  ///< The entry's `historyStatus`.
  double Iterations = 0;
  double Exploitability = 0;
  double ExploitabilityRelative = 0;  ///< As a share of the pot.
  /// The iteration after which the exploitability was measured.
  double MeasuredAt = std::numeric_limits<double>::quiet_NaN();
  double Seconds = 0;  ///< Since the solve was asked for.
  std::string Target;  ///< As the key has it.
  std::string Sizing;  ///< How far the choice of automatic bet sizes has come.
  bool IsSaved = false;
  bool WasSaved = false;  ///< Before the solve was asked for.
  double PeakMemory = 0;  ///< This process's, in bytes.
};

/// A solve under way. It is cancelled with this object unless it has finished. While there is one, Ctrl-C raises
/// `Interrupted` from its waits, and only a second Ctrl-C ends the process outright.
class Solve {
 public:
  using Listener = std::function<void(const Progress&)>;

  /// `listener` hears of the progress during the waits.
  Solve(const Library& library, const std::string& key, Listener listener);

  /// Takes on a solve that has been asked for, from its solution as the library first gave it.
  Solve(const Library& library, Json solution, Listener listener);

  /// Queues a batch: `input` is {key, flops}. Gives the library's reply, whose `solvers` are for the constructor.
  static Json RequestBatch(const Library& library, const std::string& input);
  ~Solve();

  Solve(const Solve&) = delete;
  Solve& operator=(const Solve&) = delete;

  const std::string& Id() const { return id_; }

  /// Waits until the tree is known, which takes a while with automatic sizes.
  Spot AwaitSpot();

  /// Waits until the solution is saved.
  Progress AwaitSolution();

 private:
  void RequireTarget() const;
  void Poll();
  [[noreturn]] void Fail(const Json& entry) const;
  /// NaN for an entry opened from disk, whose file keeps the last measure alone.
  double LastMeasure() const;

  const Library& library_;
  Listener listener_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  Json solution_;
  std::string id_;
  Progress progress_;
  bool is_opened_ = false;
};

/// Waits for each solve that a reply of the library started: a solution as `Calculate` gives it, or a batch's
/// `solvers`. Anything else starts none.
void AwaitSolves(const Library& library, const Json& reply, const Solve::Listener& listener);

/// Opens an entry of the session's history whose solution is on disk, as a solve of its key does, and waits until it is
/// loaded, so that what reads a solution answers for it. Raises, saying why, for an entry without a solution to open.
void OpenEntry(const Library& library, const std::string& id, const Solve::Listener& listener);

}  // namespace quandrel::host
