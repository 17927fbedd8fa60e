#include <climits>

#include <fmt/format.h>

#include "domain/api/get_buckets.h"
#include "domain/api/get_structure_ranges.h"
#include "end_to_end/solution_reader.h"
#include "reliability/host_memory.h"
#include "reliability/solve_phases.h"
#include "support/soak.h"

namespace quandrel::harness {
namespace {

/// The solutions that a host keeps in memory, and that housekeeping brings it back to.
constexpr int kKept = 4;

class MemoryTest : public HostTest {
 protected:
  /// A small spot of its own for each number.
  static CompoundTaskKeyDto KeyNumber(int number) {
    CompoundTaskKeyDto key = SmallKey();
    key.Task->Flop = std::vector<std::string>{"Qs7s2s", "Kd8s3c", "Jc8d4h", "Ts6d3c"}[number % 4];
    key.TargetExploitability = fmt::format("2.{:03}%", number);
    return key;
  }

  /// Solves and reads every view of the solution.
  Guid SolveAndView(const CompoundTaskKeyDto& key) {
    const Guid id = player_.Solve(key).Id;
    for (const char* view : {"GetSolverKey", "GetSolverStatic", "GetReport", "GetExploitabilityHistory"}) {
      player_.Call(view, {id}).Text();
    }
    player_.Call("GetStructureRanges", {GetStructureRangesApi::Input{id, "2c", true}}).Text();
    player_.Call("GetBuckets", {GetBucketsApi::Input{id, "F:c:c:T", "IP", "2c"}}).Text();
    const SolutionReader solution{player_, id};
    solution.Ask("GetAggregatedNodeInfo", {"F:c:c:T", "2c"}).Text();
    solution.Ask("GetAggregatedRunoutsInfo", {"F:c:c:T", "2c"}).Text();
    player_.Call("GetHistory").Text();
    return id;
  }

  /// Lets housekeeping run until no more than `kKept` solutions are in memory.
  void AwaitHousekeeping() {
    const auto deadline = std::chrono::steady_clock::now() + Player::kPatience;
    while (player_.Poll().Solvers > kKept) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "Housekeeping left " << player_.Poll().Solvers;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
};

// The entry keeps its key and tree, but the builder's streets and matrices go with the rest of the solution.
TEST_F(MemoryTest, ASolutionTakesItsStaticDataAlongWhenHousekeepingRemovesIt) {
  std::vector<Guid> small;
  for (int number = 0; number < kKept - 1; ++number) small.push_back(SolveAndView(KeyNumber(number)));
  const ProcessStatus base = host_.Status();
  const Guid medium = SolveAndView(MediumKey("50%"));
  // Housekeeping counts the end of a solve as an access once it has seen the solve finished.
  player_.Await(medium, [](const HistoryRecordDto& entry) { return entry.Accessed == entry.Calculated; });
  const ProcessStatus taken = host_.Status();

  // Used again, the small ones are used later than the medium one, which housekeeping then removes to make room.
  for (const Guid& id : small) player_.Await(player_.Begin("CalculateHistory", {id, 0}));
  SolveAndView(KeyNumber(kKept));
  AwaitHousekeeping();
  EXPECT_EQ(player_.Entry(medium).HistoryStatus, "File");
  AwaitGivenBack(host_, base, taken);
  EXPECT_EQ(player_.Call("GetSolverKey", {medium}).As<CompoundTaskKeyDto>().TargetExploitability, "50%");
}

// Over many solves and views, with housekeeping let run after each few, the host's threads come back to their number
// after the first few, and its memory grows no more than its history entries, which keep their trees, take.
TEST_F(MemoryTest, LevelsOffOverManySolvesAndViews) {
  constexpr uint64_t kEntryBytes = 200 << 10;
  std::vector<ProcessStatus> samples;
  for (int round = 0; round < ByForm(3, 50); ++round) {
    for (int solve = 0; solve < kKept; ++solve) SolveAndView(KeyNumber(round * kKept + solve));
    AwaitHousekeeping();
    // The first round fills the memory with solutions, the second has housekeeping remove them.
    const int level = samples.size() < 2 ? INT_MAX : samples[1].Threads;
    samples.push_back(AwaitStatus(host_, [&](const ProcessStatus& now) { return now.Threads <= level; }));
  }
  SCOPED_TRACE(ToStringSafe(samples));
  if (!kResidentMemoryCounts) return;
  for (size_t round = 2; round < samples.size(); ++round) {
    const uint64_t entries = (round - 1) * kKept * kEntryBytes;
    EXPECT_LE(samples[round].ResidentBytes, samples[1].ResidentBytes + entries + (16 << 20)) << "Round " << round;
  }
}

}  // namespace
}  // namespace quandrel::harness
