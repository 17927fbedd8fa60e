/*
 * Runs one spot in host processes and reads its costs from outside, through the player's calls and
 * the process status. A measurement solves and saves the spot, loads it in a restarted host, then
 * sweeps as many bytes as the regrets took, and last repeats the opening with rake and on limited
 * threads. That order matters: the sweep needs the size of the regrets, and the opening on eight
 * threads may be copied from the first solve. Wrong EVs or differing signatures end the whole
 * measurement with an exception.
 */
#include "measurement.h"

#include <algorithm>
#include <cmath>

#include <boost/crc.hpp>
#include <fmt/core.h>

#include "domain/api/node_request.h"
#include "sweep.h"
#include "utilities/concurrency/scheduler.h"
#include "watched_solve.h"

namespace quandrel::bench {
namespace {

constexpr double kEvTolerance = 0.002;  // Of the pot.
constexpr RakeDto kRake{.Amount = 0.05, .Cap = 150};
constexpr int kOpening = WatchedSolve::kOpeningIterations;

/// A host process with one player, on a machine of its own.
struct Desk {
  // The members are built in this order and destroyed in reverse: the host needs the machine, and
  // the player needs both.
  harness::Machine Machine;
  harness::Host Host{Machine};
  harness::Player Player{Host, Machine.SessionOf()};

  void UseAllProcessors() const { Host.Call("SetPerformanceMode", {Player.Session(), 1}).Text(); }

  std::string RootInfo(const Guid& id) const {
    return Player.Call("GetAggregatedNodeInfo", {NodeRequestDto{id}}).Text();
  }
};

/// The bytes of a text's line such as "SizeOf: 1.5Gb" or "VmHWM: 100 kB".
double ReadSize(const std::string& text, std::string_view label) {
  const size_t line = text.find(label);
  if (line == std::string::npos) throw KeyNotFoundException(std::string(label));
  const std::string size = text.substr(line + label.size());
  // The search runs over the rest of the text, not just the line, so the size must carry its unit.
  // With no such letter left, `at` raises.
  const auto unit = static_cast<char>(std::toupper(size.at(size.find_first_of("kKMG"))));
  // The position of the unit gives the power: "1.5Gb" has G at 2, hence 1.5 × 1024³, and "100 kB"
  // gives 102,400. `stod` skips leading blanks and stops at the unit.
  return std::stod(size) * std::pow(1024, std::string_view("KMG").find(unit) + 1);
}

double PeakMemoryOf(pid_t process) {
  // The kernel keeps the peak of the resident memory itself, so one read is enough, but it must
  // come while the process still lives.
  std::ifstream status(fmt::format("/proc/{}/status", process));
  return ReadSize({std::istreambuf_iterator<char>(status), {}}, "VmHWM:");
}

uint32_t Checksum(const std::string& text) {
  boost::crc_32_type crc;
  crc.process_bytes(text.data(), text.size());
  return crc.checksum();
}

void CheckEvs(const HistoryRecordDto& entry, const Spot::Answers& expected) {
  // The pot is taken as the sum of both expected EVs: for 300 and 200, each may be off by 1.
  const double tolerance = kEvTolerance * (expected.OopEv + expected.IpEv);
  const double oop = entry.OopEv.value(), ip = entry.IpEv.value();
  // A NaN fails both comparisons and so ends in the exception.
  if (std::abs(oop - expected.OopEv) <= tolerance && std::abs(ip - expected.IpEv) <= tolerance) return;
  throw InvalidOperationException(
      fmt::format("The EVs are {} and {}, not {} and {}", oop, ip, expected.OopEv, expected.IpEv));
}

Measurement SolveAndSave(const Desk& desk, WatchedSolve& solve) {
  Measurement result;
  solve.AwaitIteration(1);
  result.Regrets = ReadSize(desk.Player.Call("GetReport", {solve.Entry().Id}).Text(), "SizeOf:");
  result.Solve = solve.AwaitFinished();
  // Read before the wait for the save, so that polls during the save don't count.
  result.SlowestPoll = solve.SlowestPoll();
  // Both times count from Calculate: finished at 12.0 and saved at 12.6 makes a save of 0.6.
  result.Save = solve.AwaitSaved() - result.Solve;
  result.PeakMemory = PeakMemoryOf(desk.Host.ProcessId());
  // The entry's Time is a count of iterations, not a duration.
  result.Iterations = solve.Entry().Time.value();
  result.LightIteration = solve.LightIteration();
  result.Opening = solve.LightIteration(kOpening);
  return result;
}

double LoadInNewProcess(Desk& desk, const CompoundTaskKeyDto& key, const Spot::Answers& expected) {
  desk.Host.Restart();
  desk.UseAllProcessors();
  WatchedSolve load(desk.Player, key);
  load.AwaitFinished();
  // Belongs to the load: the clock, running since Calculate, is read after this answer and before
  // the EVs are checked.
  desk.RootInfo(load.Entry().Id);
  const double seconds = load.Elapsed();
  CheckEvs(load.Entry(), expected);
  return seconds;
}

Measurement SolveSaveAndLoad(const CompoundTaskKeyDto& key, const Spot::Answers& expected) {
  Desk desk;
  desk.UseAllProcessors();
  WatchedSolve solve(desk.Player, key);
  Measurement result = SolveAndSave(desk, solve);
  CheckEvs(solve.Entry(), expected);

  const Guid& id = solve.Entry().Id;
  // Asked of the process that solved, so it has to come before the restart.
  result.Signature = Checksum(desk.RootInfo(id) + desk.Player.Call("GetExploitabilityHistory", {id}).Text());
  result.Load = LoadInNewProcess(desk, key, expected);
  return result;
}

/// Runs the opening of a solve whose solver is held to a number of threads, and hands it to `use`.
template <typename Use>
void OpenOnThreads(const CompoundTaskKeyDto& key, int threads, Use use) {
  const Desk desk;
  // Doubled braces are fmt's escape: one thread gives {"Quandrel":{"ThreadLimit":1}}. It has to be
  // written before the solve begins.
  desk.Machine.WriteSettings(fmt::format(R"({{"Quandrel":{{"ThreadLimit":{}}}}})", threads));
  WatchedSolve solve(desk.Player, key);
  solve.AwaitIteration(kOpening);
  // The desk and the solve end with this function, so `use` must copy out what it wants to keep.
  use(solve);
}

void OpenOnFewerThreads(const CompoundTaskKeyDto& key, Measurement& result) {
  OpenOnThreads(key, 1, [&](WatchedSolve& solve) {
    result.OpeningOnOneThread = solve.LightIteration(kOpening);
    result.SlowestPollOnOneThread = solve.SlowestPoll();
  });
  // With eight processors or fewer the plain opening already is this figure. With 16, it is
  // replaced by a run of its own.
  result.OpeningOnEightThreads = result.Opening;
  if (ProcessorCount() > kEightThreads) {
    OpenOnThreads(key, kEightThreads,
                  [&](WatchedSolve& solve) { result.OpeningOnEightThreads = solve.LightIteration(kOpening); });
  }
}

double OpenWithRake(CompoundTaskKeyDto key) {
  // The key is a copy, so the rake doesn't reach the caller's other solves.
  key.Task.value().Rake = kRake;
  const Desk desk;
  desk.UseAllProcessors();
  WatchedSolve solve(desk.Player, key);
  solve.AwaitIteration(kOpening);
  return solve.LightIteration(kOpening);
}

Measurement MeasureOnce(const Spot& spot) {
  const auto key = FromJson<CompoundTaskKeyDto>(spot.Key);
  Measurement result = SolveSaveAndLoad(key, spot.Expected);
  result.Sweep = MeasureSweep(static_cast<size_t>(result.Regrets));
  result.OpeningWithRake = OpenWithRake(key);
  OpenOnFewerThreads(key, result);
  return result;
}

}  // namespace

// The first run stands outside the loop, so a count below one still measures once. Each cost takes
// its own minimum: solves of 10 and 11 s with saves of 2 and 1 s give 10 and 1, from different
// runs. A cost missing from the list would keep the first run's value, as the regrets and
// iterations do.
Measurement Measure(const Spot& spot, int runs) {
  using M = Measurement;
  Measurement best = MeasureOnce(spot);
  for (int run = 1; run < runs; ++run) {
    const Measurement next = MeasureOnce(spot);
    if (next.Signature != best.Signature) throw InvalidOperationException("Two solves of one key differ");
    for (const auto cost :
         {&M::Sweep, &M::LightIteration, &M::Solve, &M::Save, &M::Load, &M::PeakMemory, &M::SlowestPoll, &M::Opening,
          &M::OpeningOnOneThread, &M::OpeningOnEightThreads, &M::OpeningWithRake, &M::SlowestPollOnOneThread}) {
      best.*cost = std::min(best.*cost, next.*cost);
    }
  }
  return best;
}

}  // namespace quandrel::bench
