#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/get_history.h"
#include "host_fixture.h"
#include "support/sanitizers.h"

namespace quandrel::harness {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

/// All that Poll and the root's node info tell of a solution.
struct Figures {
  std::optional<double> IpEv;
  std::optional<double> OopEv;
  std::optional<double> Exploitability;
  std::optional<int> Time;
  std::string RootInfo;

  bool operator==(const Figures&) const = default;

  friend std::ostream& operator<<(std::ostream& out, const Figures& figures) {
    return out << fmt::format("EVs {} and {}, exploitability {} after {} iterations", figures.IpEv.value_or(NAN),
                              figures.OopEv.value_or(NAN), figures.Exploitability.value_or(NAN),
                              figures.Time.value_or(-1));
  }
};

/// A host that finds its one solution file damaged when it starts.
class DamagedFilesTest : public HostTest {
 protected:
  Figures FiguresOf(const HistoryRecordDto& entry) const {
    return {entry.IpEv, entry.OopEv, entry.Exploitability, entry.Time,
            player_.Call("GetAggregatedNodeInfo", {NodeRequestDto{entry.Id}}).Text()};
  }

  /// The header's length comes first, as a varint.
  size_t HeaderEnd() const {
    size_t length = 0;
    size_t at = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(intact_.at(at++));
      length |= size_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return at + length;
    }
  }

  const HistoryRecordDto solved_ = player_.Solve(SmallKey());
  const Figures figures_ = FiguresOf(solved_);
  const fs::path path_ = machine_.SavedSolutions().at(0);
  const std::string intact_ = ReadBytes(path_);
};

TEST_F(DamagedFilesTest, AFlippedByteOfTheHeaderShowsTheSameFiguresOrASolveAgain) {
  const size_t header_end = HeaderEnd();
  ASSERT_LT(header_end, intact_.size());
  // Also where what ends the file is damaged as well, which must not make it pass for a file written before the
  // header had a check.
  std::string tag_damaged = intact_;
  tag_damaged.at(intact_.rfind("QDL") + 2) = 'X';
  const std::pair<std::string, std::string> ends[] = {{"an intact end", intact_},
                                                      {"QDL as QDX", tag_damaged},
                                                      {"48 zero bytes appended", intact_ + std::string(48, '\0')}};
  constexpr size_t kFlips = 8;
  // Each new host finds the entry by its record.
  machine_.AwaitKept(std::span(&solved_.Id, 1));
  for (const auto& [end, bytes] : ends) {
    for (size_t flip = 0; flip < kFlips; ++flip) {
      const size_t at = flip * (header_end - 1) / (kFlips - 1);
      SCOPED_TRACE(fmt::format("byte {} of a header of {}, {}", at, header_end, end));
      for (const fs::path& file : machine_.SavedSolutions()) fs::remove(file);
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
      std::ofstream(path_, std::ios::binary) << damaged;
      host_.Restart();

      // Before it is asked for, the entry shows what the header says, if the header is listed at all.
      const auto history = player_.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
      const auto listed = std::ranges::find(history, solved_.Id, &HistoryRecordDto::Id);
      ASSERT_NE(listed, history.end());
      if (listed->HistoryStatus == "File") {
        EXPECT_EQ(listed->IpEv, figures_.IpEv);
        EXPECT_EQ(listed->OopEv, figures_.OopEv);
        EXPECT_EQ(listed->Exploitability, figures_.Exploitability);
      }
      ASSERT_EQ(player_.Call("CalculateHistory", {solved_.Id, 0}).StatusCode, 200);
      EXPECT_EQ(FiguresOf(player_.Await(solved_.Id)), figures_);
    }
  }
}

/// A host that finds files in its folder whose header claims almost 2 GiB. They are sparse, so they take a few
/// kilobytes of the disk.
class LargeFilesTest : public HostTest {
 protected:
  void PutLargeFiles() const {
    fs::create_directories(machine_.StorageFolder());
    for (int index = 0; index < 3; ++index) {
      const fs::path path = machine_.StorageFolder() / fmt::format("large {}.slv", index);
      std::ofstream(path, std::ios::binary) << std::string_view("\xC0\xFF\xFF\xFF\x07", 5);  // 2^31 - 64
      fs::resize_file(path, uint64_t{2} << 30);
    }
  }

  /// Of a new host, which solves a spot in its first call. A listing that reads what the headers claim runs into the
  /// limit of its growth.
  uint64_t PeakOfAFirstSolve() {
    host_.Restart();
    LimitGrowth(rlim_t{2} << 30);

    const auto start = std::chrono::steady_clock::now();
    const Guid id = player_.Begin("Calculate", {SmallKey()});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(player_.Await(id).HistoryStatus, "Finished");
    const uint64_t peak = host_.Status().PeakResidentBytes;
    RecordProperty(fmt::format("CalculateSeconds{}", ++solves_), std::to_string(took.count()));
    RecordProperty(fmt::format("PeakResidentMegabytes{}", solves_), std::to_string(peak >> 20));
    for (const fs::path& file : machine_.SavedSolutions()) {
      if (fs::file_size(file) < (uint64_t{1} << 30)) fs::remove(file);
    }
    return peak;
  }

  int solves_ = 0;
};

TEST_F(LargeFilesTest, AreLeftOutWithoutReadingWhatTheirHeadersClaim) {
  if (kIsSanitized) {
    player_.Poll();  // Once the host answers, it ends cleanly when the fixture stops it.
    GTEST_SKIP() << "A sanitizer's shadow needs more address space than the limit of growth leaves";
  }
  const uint64_t without = PeakOfAFirstSolve();
  PutLargeFiles();
  const uint64_t with = PeakOfAFirstSolve();
  EXPECT_LT(with, without + (200 << 20));
}

}  // namespace
}  // namespace quandrel::harness
