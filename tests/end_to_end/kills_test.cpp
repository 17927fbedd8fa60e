#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <random>
#include <ranges>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "domain/api/get_history.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::microseconds;

constexpr std::string_view kTemporaryExtension = ".slv-partial";
constexpr uint32_t kSeed = 20261228;

/// The long form runs with QUANDREL_SOAK=1.
int KillCount() {
  const char* const soak = std::getenv("QUANDREL_SOAK");
  return soak && std::string_view(soak) == "1" ? 200 : 6;
}

/// The files that arrive in a folder, by creation or by renaming, in order.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder) {
    Checked(inotify_add_watch(watch_.Number(), folder.c_str(), IN_CREATE | IN_MOVED_TO), "inotify_add_watch");
  }

  /// Waits for the next file with this extension, and passes over those before it.
  void Await(std::string_view extension) {
    while (true) {
      for (; !arrived_.empty(); arrived_.pop_front()) {
        if (arrived_.front().extension() != extension) continue;
        arrived_.pop_front();
        return;
      }
      pollfd ready{.fd = watch_.Number(), .events = POLLIN};
      const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(Player::kPatience);
      if (Checked(poll(&ready, 1, patience.count()), "poll") == 0) {
        throw TimeoutException("No file ends in " + std::string(extension));
      }
      Read();
    }
  }

  /// Forgets what has arrived so far.
  void Clear() {
    while (Read()) continue;
    arrived_.clear();
  }

 private:
  /// Whether anything had arrived. One read may bring several files.
  bool Read() {
    alignas(inotify_event) char events[4096];
    const ssize_t size = read(watch_.Number(), events, sizeof events);
    if (size < 0 && errno == EAGAIN) return false;
    Checked(size, "read");
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0) arrived_.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
    return true;
  }

  const Descriptor watch_{Checked(inotify_init1(IN_NONBLOCK | IN_CLOEXEC), "inotify_init1")};
  std::deque<fs::path> arrived_;
};

/// IP's, then OOP's.
using Evs = std::pair<std::optional<double>, std::optional<double>>;

Evs EvsOf(const HistoryRecordDto& entry) { return {entry.IpEv, entry.OopEv}; }

/// One spot of the test, solved again and again.
struct Spot {
  Guid Id;
  Evs Solved;         ///< As its first solve ended: every later solve and load must give the same.
  bool Kept = false;  ///< It reached "Finished" or was listed since it was last deleted, so it must be listed.
};

/// The identity of each saved file, which a new save changes.
std::map<fs::path, std::pair<ino_t, int64_t>> Identities(const Machine& machine) {
  std::map<fs::path, std::pair<ino_t, int64_t>> identities;
  for (const fs::path& path : machine.SavedSolutions()) {
    struct stat status {};
    Checked(stat(path.c_str(), &status), "stat");
    identities[path] = {status.st_ino, status.st_mtim.tv_sec * 1'000'000'000 + status.st_mtim.tv_nsec};
  }
  return identities;
}

class KillsTest : public HostTest {
 protected:
  /// The saves of first solves tell how long a save takes, and how long it takes to reach one.
  void SolveEachSpotOnce() {
    for (const char* flop : {"Qs7s2s", "Kd8h3c", "Jc9c4d"}) {
      CompoundTaskKeyDto key = SmallKey();
      key.Task->Flop = flop;
      const auto begun = Clock::now();
      const Guid id = player_.Begin("Calculate", {key});
      watch_.Await(kTemporaryExtension);
      const auto save_began = Clock::now();
      watch_.Await(".slv");
      const auto save_ended = Clock::now();
      spots_.push_back({id, EvsOf(player_.Await(id)), true});

      lead_ = std::min(lead_, std::chrono::duration_cast<Microseconds>(save_began - begun));
      save_ = std::max(save_, std::chrono::duration_cast<Microseconds>(save_ended - save_began));
    }
    // The hosts that follow find them by their records.
    std::vector<Guid> ids;
    for (const Spot& spot : spots_) ids.push_back(spot.Id);
    machine_.AwaitKept(ids);
  }

  /// A new host deletes the spot's solution and solves it again, or saves it for the first time if it was not kept. The
  /// host is killed at `offset` from the moment its save begins, before that if it is negative.
  void KillAround(Spot& spot, Microseconds offset) {
    host_.Restart();
    player_.Call("GetHistory");  // A deletion never opens the session's history.
    EXPECT_EQ(player_.Call("Delete", {spot.Id}), kTrue);
    spot.Kept = false;

    watch_.Clear();
    const auto begun = Clock::now();
    ASSERT_EQ(player_.Call("CalculateHistory", {spot.Id, 0}).StatusCode, 200);
    auto finished = std::async(std::launch::async, [&]() -> std::optional<Evs> {
      try {
        return EvsOf(player_.Await(spot.Id));
      } catch (const HostEnded&) {
        return std::nullopt;
      }
    });
    // The moment of the kill is what the test varies; what it checks holds for every moment.
    if (offset < Microseconds(0)) {
      std::this_thread::sleep_until(begun + lead_ + offset);
    } else {
      watch_.Await(kTemporaryExtension);
      std::this_thread::sleep_for(offset);
    }
    host_.Stop(SIGKILL);

    const std::optional<Evs> evs = finished.get();
    if (!evs) return;
    EXPECT_EQ(*evs, spot.Solved);
    spot.Kept = true;
  }

  /// A new host lists every kept solution, and each that it lists loads from its file with the values of its solve.
  /// Nothing is left of the temporary files.
  void ExpectAllKept() {
    host_.Restart();
    const std::map<Guid, std::string> statuses = AwaitListing();
    const auto identities = Identities(machine_);
    for (Spot& spot : spots_) {
      SCOPED_TRACE(spot.Id.ToString());
      const bool is_listed = statuses.at(spot.Id) == "File";
      EXPECT_TRUE(is_listed || !spot.Kept) << statuses.at(spot.Id);
      if (!is_listed) continue;
      ASSERT_EQ(player_.Call("CalculateHistory", {spot.Id, 0}).StatusCode, 200);
      EXPECT_EQ(EvsOf(player_.Await(spot.Id)), spot.Solved);
      spot.Kept = true;
    }
    // A file that failed to load would have been solved and saved anew.
    EXPECT_EQ(Identities(machine_), identities);
  }

  /// The statuses of the spots once the host has read its folder: as many listed as there are files, and no
  /// temporary file left.
  std::map<Guid, std::string> AwaitListing() const {
    const auto deadline = Clock::now() + Player::kPatience;
    while (true) {
      std::map<Guid, std::string> statuses;
      const auto history = player_.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
      for (const HistoryRecordDto& entry : history) statuses[entry.Id] = entry.HistoryStatus.value();
      const auto listed = std::ranges::count_if(statuses, [](const auto& status) { return status.second == "File"; });
      const auto files = machine_.SavedSolutions();
      const auto temporary = std::ranges::count_if(fs::directory_iterator(machine_.StorageFolder()), [](auto& file) {
        return file.path().extension() == kTemporaryExtension;
      });
      if (listed == std::ssize(files) && temporary == 0) return statuses;
      if (Clock::now() > deadline) {
        throw TimeoutException(fmt::format("{} of {} files listed, {} temporary: {}", listed, files.size(), temporary,
                                           fmt::join(statuses | std::views::values, " ")));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  FolderWatch watch_{(fs::create_directories(machine_.StorageFolder()), machine_.StorageFolder())};
  std::vector<Spot> spots_;
  Microseconds lead_ = Microseconds::max();
  Microseconds save_{};
};

TEST_F(KillsTest, ASaveKilledAtAnyMomentLosesNoSolutionAndLeavesNothingBehind) {
  SolveEachSpotOnce();
  ASSERT_GT(save_, Microseconds(0));
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int64_t> offsets(-save_.count(), 2 * save_.count());
  std::uniform_int_distribution<size_t> choices(0, spots_.size() - 1);

  for (int kill = 0; kill < KillCount() && !HasFailure(); ++kill) {
    Spot& spot = spots_[choices(random)];
    const Microseconds offset(offsets(random));
    SCOPED_TRACE(
        fmt::format("kill {} of seed {}, {} µs from a save of {} µs", kill, kSeed, offset.count(), save_.count()));
    KillAround(spot, offset);
    ExpectAllKept();
  }
}

}  // namespace
}  // namespace quandrel::harness
