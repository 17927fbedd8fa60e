#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "domain/api/get_history.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Optional;
using testing::SizeIs;

/// A host whose service's data folder is full. A limit on the size of the service's files stands in for that: every
/// write that would grow one fails, as sqlite's do when the disk is full.
class FullServiceDiskTest : public HostTest {
 protected:
  void LimitServiceFiles(rlim_t bytes) const {
    rlimit limit{};
    ASSERT_EQ(prlimit(machine_.ServiceProcessId(), RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ASSERT_EQ(prlimit(machine_.ServiceProcessId(), RLIMIT_FSIZE, &limit, nullptr), 0);
  }

  /// Solves a spot whose record the service cannot keep: its solution is saved, and Poll tells that the record is not.
  HistoryRecordDto SolveUnkept() const {
    LimitServiceFiles(1);
    const Guid id = player_.Begin("Calculate", {SmallKey()});
    const HistoryRecordDto unkept = player_.Await(id, [](const HistoryRecordDto& entry) {
      return entry.HistoryStatus == "Finished" && entry.ErrorCode == "QD08";
    });
    EXPECT_EQ(unkept.ClientStatus, "Finished");
    EXPECT_THAT(unkept.Exception, Optional(HasSubstr("Quandrel internal API remote error")));
    EXPECT_TRUE(unkept.FileSize);
    EXPECT_THAT(machine_.SavedSolutions(), SizeIs(1));
    EXPECT_THAT(machine_.HistoryItemsOf(), Not(HasSubstr(id.ToString())));
    return unkept;
  }

  void RestartServiceWithRoom() {
    machine_.StopService();
    machine_.StartService();
  }

  std::vector<HistoryRecordDto> History(const Player& player) const {
    return player.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
  }

  void AwaitKept(const Guid& id) const { machine_.AwaitKept(std::span(&id, 1)); }
};

TEST_F(FullServiceDiskTest, ARecordThatIsNotKeptIsToldOfAndSentAgainUntilItLands) {
  const HistoryRecordDto unkept = SolveUnkept();
  LimitServiceFiles(RLIM_INFINITY);
  const HistoryRecordDto kept =
      player_.Await(unkept.Id, [](const HistoryRecordDto& entry) { return !entry.ErrorCode; });
  EXPECT_EQ(kept.Exception, std::nullopt);
  AwaitKept(unkept.Id);

  RestartServiceWithRoom();
  host_.Restart();
  const std::vector<HistoryRecordDto> history = History(player_);
  ASSERT_THAT(history, SizeIs(1));
  EXPECT_EQ(history[0].Id, unkept.Id);
  EXPECT_EQ(history[0].HistoryStatus, "File");
}

TEST_F(FullServiceDiskTest, ARecordLostWithItsLibraryComesBackFromItsFileForItsUserAlone) {
  const HistoryRecordDto unkept = SolveUnkept();
  host_.Restart();
  RestartServiceWithRoom();

  const std::vector<HistoryRecordDto> history = History(player_);
  ASSERT_THAT(history, SizeIs(1));
  const HistoryRecordDto& back = history[0];
  EXPECT_EQ(back.HistoryStatus, "File");
  EXPECT_EQ(back.ErrorCode, std::nullopt);
  EXPECT_EQ(back.Exploitability, unkept.Exploitability);
  EXPECT_EQ(back.IpEv, unkept.IpEv);
  EXPECT_EQ(back.Time, unkept.Time);
  EXPECT_THAT(History(other_), IsEmpty());

  // Once kept, it is listed by the service alone, without its file.
  AwaitKept(back.Id);
  for (const auto& file : machine_.SavedSolutions()) std::filesystem::remove(file);
  host_.Restart();
  const std::vector<HistoryRecordDto> listed = History(player_);
  ASSERT_THAT(listed, SizeIs(1));
  EXPECT_EQ(listed[0].Id, back.Id);
  EXPECT_EQ(listed[0].HistoryStatus, "Abandoned");
}

TEST_F(FullServiceDiskTest, ASolveBroughtBackByAnotherHostBeforeItsOwnRecordLandsIsListedOnce) {
  // Its normalised key is another text than the key that it was asked with.
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = "Jh5d2s";
  LimitServiceFiles(1);
  const Guid id = player_.Begin("Calculate", {key});
  player_.Await(
      id, [](const HistoryRecordDto& entry) { return entry.HistoryStatus == "Finished" && entry.ErrorCode == "QD08"; });
  ASSERT_THAT(machine_.SavedSolutions(), SizeIs(1));
  Host second_host(machine_);
  {
    // Held, its host cannot send the record again until the other host has brought it back.
    ASSERT_EQ(kill(host_.ProcessId(), SIGSTOP), 0);
    const std::shared_ptr<void> resume(nullptr, [&](void*) { kill(host_.ProcessId(), SIGCONT); });
    LimitServiceFiles(RLIM_INFINITY);
    const std::vector<HistoryRecordDto> brought = History(Player(second_host, session_));
    ASSERT_THAT(brought, SizeIs(1));
    ASSERT_NE(brought[0].Id, id);
    AwaitKept(brought[0].Id);
  }
  AwaitKept(id);

  const auto listed_once = [&](const Player& player) {
    const std::vector<HistoryRecordDto> history = History(player);
    ASSERT_THAT(history, SizeIs(1));
    EXPECT_EQ(history[0].Id, id);
    EXPECT_EQ(history[0].HistoryStatus, "File");
  };
  second_host.Restart();
  listed_once(Player(second_host, session_));
  RestartServiceWithRoom();
  host_.Restart();
  listed_once(player_);
  EXPECT_EQ(second_host.Stop(), 0);
}

}  // namespace
}  // namespace quandrel::harness
