#include <linux/capability.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

#include "host_fixture.h"

namespace quandrel::harness {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

/// Whether a process may write where the permissions forbid it, as root normally may.
bool OverridesPermissions(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("CapEff:")) return (std::stoull(line.substr(7), nullptr, 16) >> CAP_DAC_OVERRIDE) & 1;
  }
  return false;
}

/// A host whose disk or folder fails its saves, and that recovers once they work again.
class StorageFaultsTest : public HostTest {
 protected:
  std::vector<fs::path> Leftovers() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(machine_.StorageFolder())) {
      if (entry.path().extension() != ".slv") files.push_back(entry.path());
    }
    return files;
  }

  /// Solves a second spot whose save fails, and gives its entry.
  HistoryRecordDto SolveAndFailToSave() const {
    CompoundTaskKeyDto key = SmallKey();
    key.Task->Flop = "Kd8h3c";
    return player_.Await(player_.Begin("Calculate", {key}),
                         [](const HistoryRecordDto& entry) { return entry.HistoryStatus == "Failed"; });
  }

  /// The report of a failed solve gives the reason.
  std::string ReasonOf(const HistoryRecordDto& failed) const {
    const std::string report = player_.Call("GetReport", {failed.Id}).Text();
    return report.substr(0, report.find('\n'));
  }

  /// The failed entry is solved again and saved, by the same host.
  void ExpectRecovery(const HistoryRecordDto& failed) const {
    ASSERT_EQ(player_.Call("CalculateHistory", {failed.Id, 0}).StatusCode, 200);
    player_.Await(failed.Id);
    EXPECT_THAT(machine_.SavedSolutions(), SizeIs(2));
    EXPECT_EQ(ReadBytes(older_path_), older_bytes_);
  }

  const HistoryRecordDto older_ = player_.Solve(SmallKey());
  const fs::path older_path_ = machine_.SavedSolutions().at(0);
  const std::string older_bytes_ = ReadBytes(older_path_);
};

TEST_F(StorageFaultsTest, AFullDiskFailsTheSaveClearlyAndKeepsTheOlderFiles) {
  // A limit on the size of the host's files stands in for a full disk: the write that crosses it fails.
  rlimit usual{};
  ASSERT_EQ(prlimit(host_.ProcessId(), RLIMIT_FSIZE, nullptr, &usual), 0);
  const auto limit = [&](rlim_t bytes) {
    const rlimit file_size{std::min(bytes, usual.rlim_max), usual.rlim_max};
    ASSERT_EQ(prlimit(host_.ProcessId(), RLIMIT_FSIZE, &file_size, nullptr), 0);
  };
  limit(older_bytes_.size() / 2);

  const HistoryRecordDto failed = SolveAndFailToSave();
  EXPECT_THAT(ReasonOf(failed), AllOf(HasSubstr("IOException: Could not write"), HasSubstr("File too large")));
  EXPECT_THAT(machine_.SavedSolutions(), testing::ElementsAre(older_path_));
  EXPECT_THAT(Leftovers(), IsEmpty());
  EXPECT_EQ(ReadBytes(older_path_), older_bytes_);

  limit(usual.rlim_cur);
  ExpectRecovery(failed);
}

TEST_F(StorageFaultsTest, AnUnwritableFolderFailsTheSaveAndTheDeletionClearly) {
  if (OverridesPermissions(host_.ProcessId())) GTEST_SKIP() << "The host may write anywhere, and cannot give that up";
  const auto mode = fs::status(machine_.StorageFolder()).permissions();
  fs::permissions(machine_.StorageFolder(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const HistoryRecordDto failed = SolveAndFailToSave();
  EXPECT_THAT(ReasonOf(failed), AllOf(HasSubstr("IOException: Could not open"), HasSubstr("Permission denied")));
  EXPECT_THAT(player_.Call("Delete", {older_.Id}), FailedWith("Could not delete " + older_path_.string()));
  EXPECT_THAT(machine_.SavedSolutions(), testing::ElementsAre(older_path_));
  EXPECT_THAT(Leftovers(), IsEmpty());
  EXPECT_EQ(ReadBytes(older_path_), older_bytes_);

  fs::permissions(machine_.StorageFolder(), mode);
  ExpectRecovery(failed);
}

}  // namespace
}  // namespace quandrel::harness
