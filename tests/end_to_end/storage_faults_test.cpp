#include <linux/capability.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

#include "solution_reader.h"

namespace quandrel::harness {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Optional;
using testing::SizeIs;

/// A spot that the fixture has not solved.
CompoundTaskKeyDto SecondKey() {
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = "Kd8h3c";
  return key;
}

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

  /// Solves a second spot whose save fails: its solution stays in memory, and Poll tells that it is not on disk and
  /// why.
  HistoryRecordDto SolveAndFailToSave(const std::string& cause, const std::string& reason) const {
    const HistoryRecordDto unsaved = player_.Solve(SecondKey());
    EXPECT_EQ(unsaved.ClientStatus, "Finished");
    EXPECT_EQ(unsaved.ErrorCode, "QD08");
    EXPECT_THAT(unsaved.Exception, Optional(AllOf(HasSubstr(cause), HasSubstr(reason))));
    EXPECT_EQ(unsaved.FileSize, std::nullopt);
    return unsaved;
  }

  /// The report of a failed save gives the reason.
  std::string ReasonOf(const HistoryRecordDto& unsaved) const {
    const std::string report = player_.Call("GetReport", {unsaved.Id}).Text();
    return report.substr(0, report.find('\n'));
  }

  /// What an entry answers at a node of each street.
  static std::vector<Reply> ViewsOf(const Player& player, const Guid& id) {
    std::vector<Reply> views;
    for (const Place& place : {Place{"F", ""}, {"F:c:c:T", "2h"}, {"F:c:c:T:c:c:R", "2h4d"}}) {
      views.push_back(SolutionReader{player, id}.Ask("GetAggregatedNodeInfo", place));
      EXPECT_TRUE(views.back().StatusCode == 200 && views.back().Content) << place << ": " << views.back();
    }
    return views;
  }

  /// Once saves work again, solving the entry again saves the solution that it kept, which is the one that another
  /// user gets from a solve on a good disk.
  void ExpectRecovery(const HistoryRecordDto& unsaved, const std::vector<Reply>& views) const {
    ASSERT_EQ(player_.Call("CalculateHistory", {unsaved.Id, 0}).StatusCode, 200);
    const HistoryRecordDto saved = player_.Await(unsaved.Id, [](const HistoryRecordDto& entry) {
      return entry.HistoryStatus == "Finished" && entry.FileSize.has_value();
    });
    EXPECT_EQ(saved.ErrorCode, std::nullopt);
    EXPECT_EQ(saved.Exception, std::nullopt);
    EXPECT_THAT(machine_.SavedSolutions(), SizeIs(2));
    EXPECT_EQ(ReadBytes(older_path_), older_bytes_);

    const HistoryRecordDto fresh = other_.Solve(SecondKey());
    EXPECT_THAT(machine_.SavedSolutions(), SizeIs(3));
    EXPECT_EQ(ViewsOf(other_, fresh.Id), views);
    EXPECT_EQ(ViewsOf(player_, unsaved.Id), views);
  }

  const HistoryRecordDto older_ = player_.Solve(SmallKey());
  const fs::path older_path_ = machine_.SavedSolutions().at(0);
  const std::string older_bytes_ = ReadBytes(older_path_);
};

TEST_F(StorageFaultsTest, OnAFullDiskASolveStaysAnswerableTellsWhyItIsNotSavedAndKeepsTheOlderFiles) {
  // A limit on the size of the host's files stands in for a full disk: the write that crosses it fails.
  rlimit usual{};
  ASSERT_EQ(prlimit(host_.ProcessId(), RLIMIT_FSIZE, nullptr, &usual), 0);
  const auto limit = [&](rlim_t bytes) {
    const rlimit file_size{std::min(bytes, usual.rlim_max), usual.rlim_max};
    ASSERT_EQ(prlimit(host_.ProcessId(), RLIMIT_FSIZE, &file_size, nullptr), 0);
  };
  limit(older_bytes_.size() / 2);

  const HistoryRecordDto unsaved = SolveAndFailToSave("IOException: Could not write", "File too large");
  EXPECT_THAT(ReasonOf(unsaved), AllOf(HasSubstr("IOException: Could not write"), HasSubstr("File too large")));
  const std::vector<Reply> views = ViewsOf(player_, unsaved.Id);
  EXPECT_THAT(machine_.SavedSolutions(), testing::ElementsAre(older_path_));
  EXPECT_THAT(Leftovers(), IsEmpty());
  EXPECT_EQ(ReadBytes(older_path_), older_bytes_);

  limit(usual.rlim_cur);
  ExpectRecovery(unsaved, views);
}

TEST_F(StorageFaultsTest, InAnUnwritableFolderASolveStaysAnswerableAndTheDeletionFailsClearly) {
  if (OverridesPermissions(host_.ProcessId())) GTEST_SKIP() << "The host may write anywhere, and cannot give that up";
  const auto mode = fs::status(machine_.StorageFolder()).permissions();
  fs::permissions(machine_.StorageFolder(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const HistoryRecordDto unsaved = SolveAndFailToSave("IOException: Could not open", "Permission denied");
  EXPECT_THAT(ReasonOf(unsaved), AllOf(HasSubstr("IOException: Could not open"), HasSubstr("Permission denied")));
  const std::vector<Reply> views = ViewsOf(player_, unsaved.Id);
  // The deletion is refused with a report, and the entry still shows its file.
  const Reply refusal = player_.Call("Delete", {older_.Id});
  EXPECT_EQ(refusal.StatusCode, 400);
  EXPECT_EQ(refusal.ErrorCode(), "QD08");
  EXPECT_THAT(refusal.Content,
              Optional(AllOf(HasSubstr("Could not delete " + older_path_.string()), HasSubstr("Permission denied"))));
  EXPECT_EQ(player_.Entry(older_.Id).FileSize, older_.FileSize);
  EXPECT_THAT(machine_.SavedSolutions(), testing::ElementsAre(older_path_));
  EXPECT_THAT(Leftovers(), IsEmpty());
  EXPECT_EQ(ReadBytes(older_path_), older_bytes_);

  fs::permissions(machine_.StorageFolder(), mode);
  ExpectRecovery(unsaved, views);
  EXPECT_EQ(player_.Call("Delete", {older_.Id}), kTrue);
  EXPECT_THAT(machine_.SavedSolutions(), testing::Not(testing::Contains(older_path_)));
}

}  // namespace
}  // namespace quandrel::harness
