// `solve_bench [SPOT] [RUNS]` solves the spots of spots.json through the C interface, and prints what they cost beside
// the limits, as Markdown. It fails on a wrong result, never on a slow one. See docs/performance.md.

#include <algorithm>
#include <cstdlib>

#include <fmt/core.h>

#include "measurement.h"
#include "utilities/concurrency/scheduler.h"

namespace quandrel::bench {
namespace {

constexpr int kDefaultRuns = 3;
constexpr double kMegabyte = 1e6;
// Taken off the peak before it is compared with the regrets: a peak of 1,400 MB over regrets of
// 1,000 MB gives 1.25, which just meets the limit.
constexpr double kMemoryAllowance = 150 * kMegabyte;

struct Column {
  std::string Name;
  Measurement Measured;
};

using Columns = std::vector<Column>;

// A bound that a figure must keep, a ceiling unless IsFloor is set. The aim is merely printed, and
// no figure is tested against it.
struct Limits {
  double Must;
  std::optional<double> Aim;
  bool IsFloor = false;

  // A NaN fails either comparison, so a figure that could not be computed shows as missed.
  bool AreMetBy(double value) const { return IsFloor ? value >= Must : value <= Must; }
  std::string Text(std::optional<double> limit) const {
    return limit ? fmt::format("{} {:.3g}", IsFloor ? "≥" : "≤", *limit) : "";
  }
};

// Prints one line of the table. The title is padded to 38 characters and each cell to the length
// of its spot's name. A longer cell shifts the line, which Markdown still reads.
void PrintRow(std::string_view title, const Columns& columns, FunctionRef<std::string(const Column&)> cell,
              std::string_view must = "", std::string_view aim = "") {
  fmt::print("| {:<38} |", title);
  for (const Column& column : columns) fmt::print(" {:>{}} |", cell(column), column.Name.size());
  fmt::print(" {:<10} | {:<6} |\n", must, aim);
}

void PrintHeader(const Columns& columns) {
  PrintRow(
      "", columns, [](const Column& column) { return column.Name; }, "Must reach", "Aim");
  // The closing colon aligns the column to the right in Markdown: a name of five letters gives
  // "----:". The name must not be empty, since one is taken from its size.
  const auto rule = [](const Column& column) { return std::string(column.Name.size() - 1, '-') + ":"; };
  PrintRow(std::string(38, '-'), columns, rule, std::string(10, '-'), std::string(6, '-'));
}

void PrintFigures(const Columns& columns) {
  using M = const Measurement&;
  // The figure is a plain function pointer, so the lambdas passed for it can't capture anything.
  const auto print = [&](std::string_view title, Limits limits, double (*figure)(M)) {
    const auto cell = [&](const Column& column) {
      const double value = figure(column.Measured);
      return fmt::format("{}{:.2f}", limits.AreMetBy(value) ? "" : "MISSED ", value);
    };
    PrintRow(title, columns, cell, limits.Text(limits.Must), limits.Text(limits.Aim));
  };
  print("light iteration / sweep", {6, 3}, [](M m) { return m.LightIteration / m.Sweep; });
  // For 100 iterations with a light one at 10 ms, a solve of 1.25 s gives 1.25: the excess is what
  // the solve spends beyond light iterations.
  print("solve / (iterations × light iteration)", {1.5, 1.25},
        [](M m) { return m.Solve / (m.Iterations * m.LightIteration); });
  print("8 threads against 1", {.Must = 6, .Aim = 7, .IsFloor = true},
        [](M m) { return m.OpeningOnOneThread / m.OpeningOnEightThreads; });
  // With eight processors or fewer, the row above already shows them all. This row has no limits,
  // so its last two cells stay blank.
  if (ProcessorCount() > kEightThreads) {
    PrintRow(fmt::format("{} threads against 1", ProcessorCount()), columns, [](const Column& column) {
      return fmt::format("{:.2f}", column.Measured.OpeningOnOneThread / column.Measured.Opening);
    });
  }
  print("(peak memory - 150 MB) / regrets", {1.25, 1.1},
        [](M m) { return (m.PeakMemory - kMemoryAllowance) / m.Regrets; });
  print("save / solve", {0.5, 0.2}, [](M m) { return m.Save / m.Solve; });
  print("load in a new process / solve", {1.0 / 3, 0.1}, [](M m) { return m.Load / m.Solve; });
  // A pass counts as half an iteration: at 40 ms an iteration, a slowest poll of 15 ms gives 0.75.
  print("slowest Poll / a pass, on one thread", {1},
        [](M m) { return m.SlowestPollOnOneThread / (m.OpeningOnOneThread / 2); });
  print("raked iteration / unraked", {1.2, 1.05}, [](M m) { return m.OpeningWithRake / m.Opening; });
}

void PrintCosts(const Columns& columns) {
  // Divides the stored seconds or bytes by the unit: 0.012 s over 1e-3 prints as 12. The
  // iterations and the signature are integers, which a pointer to a double member can't name, so
  // they get rows of their own.
  const auto print = [&](std::string_view title, double Measurement::*cost, double unit, int decimals = 0) {
    PrintRow(title, columns,
             [&](const Column& column) { return fmt::format("{:.{}f}", column.Measured.*cost / unit, decimals); });
  };
  constexpr double kMillisecond = 1e-3;
  print("regrets, MB", &Measurement::Regrets, kMegabyte);
  print("peak memory, MB", &Measurement::PeakMemory, kMegabyte);
  print("sweep, ms", &Measurement::Sweep, kMillisecond, 1);
  print("light iteration, ms", &Measurement::LightIteration, kMillisecond, 1);
  print("solve, ms", &Measurement::Solve, kMillisecond);
  print("save, ms", &Measurement::Save, kMillisecond);
  print("load, ms", &Measurement::Load, kMillisecond);
  print("slowest Poll on all threads, ms", &Measurement::SlowestPoll, kMillisecond, 1);
  PrintRow("iterations", columns, [](const Column& column) { return std::to_string(column.Measured.Iterations); });
  PrintRow("signature", columns, [](const Column& column) { return fmt::format("{:08x}", column.Measured.Signature); });
}

void Run(std::span<char* const> arguments) {
  std::vector<Spot> spots = BenchmarkSpots();
  int runs = kDefaultRuns;
  for (const char* argument : arguments) {
    // `atoi` gives 0 for text that doesn't start with a number, which makes it a spot's name. A
    // name such as "3bet" would be read as three runs, so spot names must not start with a
    // positive number.
    if (const int number = std::atoi(argument); number > 0) {
      runs = number;
      continue;
    }
    // Each name narrows what is left, so two different names leave nothing and raise.
    std::erase_if(spots, [&](const Spot& spot) { return spot.Name != argument; });
    if (spots.empty()) throw ArgumentException(fmt::format("There is no spot {}", argument));
  }

  Columns columns;
  for (const Spot& spot : spots) {
    // Progress goes to stderr, which keeps stdout to the table alone.
    fmt::print(stderr, "Measuring {}, best of {}\n", spot.Name, runs);
    columns.push_back({spot.Name, Measure(spot, runs)});
  }
  // A row spans all spots, so printing waits until the last one is measured.
  PrintHeader(columns);
  PrintFigures(columns);
  PrintCosts(columns);
}

}  // namespace
}  // namespace quandrel::bench

// The function's try block turns an exception from any step into a message and a failing exit
// code. A normal end of main returns 0.
int main(int argc, char** argv) try {
  quandrel::bench::Run({argv + 1, argv + argc});
} catch (const std::exception& failure) {
  fmt::print(stderr, "solve_bench: {}\n", failure.what());
  return EXIT_FAILURE;
}
