#include <filesystem>
#include <future>
#include <ostream>

#include "domain/api/get_history.h"
#include "domain/user/history_item.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

using testing::Each;
using testing::Field;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;
using testing::SizeIs;

const std::vector<std::string> kFlops{"Qs7s2s", "Kd8h3c", "Jc9c4d"};

struct Listed {
  Guid Id;
  std::string Status;

  friend void PrintTo(const Listed& listed, std::ostream* out) { *out << listed.Status; }
};

/// Hosts that run at once on one machine, and so share its storage folder.
class SharedFolderTest : public HostTest {
 protected:
  static std::vector<Guid> SolveAll(const Player& player) {
    std::vector<Guid> ids;
    for (const std::string& flop : kFlops) {
      CompoundTaskKeyDto key = SmallKey();
      key.Task->Flop = flop;
      ids.push_back(player.Solve(key).Id);
    }
    return ids;
  }

  /// An entry of each flop, as GetHistory lists them. Of several entries of one key, a host reads one from the service.
  static std::map<std::string, Listed> ListingOf(const Player& player) {
    std::map<std::string, Listed> listing;
    const auto history = player.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
    for (const HistoryRecordDto& entry : history) {
      listing[entry.Key.value().Task->Flop.value()] = {entry.Id, entry.HistoryStatus.value()};
    }
    return listing;
  }

  static auto AllWithStatus(const auto& matcher) { return Each(Pair(testing::_, Field(&Listed::Status, matcher))); }

  /// The files, and when each was written last.
  std::map<std::filesystem::path, std::filesystem::file_time_type> Files() const {
    std::map<std::filesystem::path, std::filesystem::file_time_type> files;
    for (const auto& file : machine_.SavedSolutions()) files[file] = last_write_time(file);
    return files;
  }

  Host second_host_{machine_};
  const Player second_{second_host_, session_};
};

TEST_F(SharedFolderTest, HostsThatSolveOneKeyAtOnceKeepOneFileOfItAndADeletionRemovesItForAll) {
  // Both start, and so read the folder while it is still empty: neither knows of the files that the other saves.
  player_.Call("GetHistory");
  second_.Call("GetHistory");
  auto solving = std::async(std::launch::async, SolveAll, std::cref(second_));
  const std::vector<Guid> ids = SolveAll(player_);
  solving.get();
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(3));

  // Without its solution in memory, an entry shows its file.
  for (const Guid& id : ids) EXPECT_EQ(player_.Call("Cancel", {id}), kTrue);
  EXPECT_THAT(ListingOf(player_), AllWithStatus("File"));

  Host third_host(machine_);
  const Player third(third_host, session_);
  const std::map<std::string, Listed> listed = ListingOf(third);
  ASSERT_THAT(listed, SizeIs(3));
  EXPECT_EQ(third.Call("Delete", {listed.at(kFlops[0]).Id}), kTrue);
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(2));
  const std::map<std::string, Listed> after_one = ListingOf(third);
  EXPECT_NE(after_one.at(kFlops[0]).Status, "File");
  EXPECT_EQ(after_one.at(kFlops[1]).Status, "File");
  EXPECT_EQ(after_one.at(kFlops[2]).Status, "File");
  for (const std::string& flop : {kFlops[1], kFlops[2]}) EXPECT_EQ(third.Call("Delete", {listed.at(flop).Id}), kTrue);
  EXPECT_THAT(machine_.SavedSolutions(), IsEmpty());
  EXPECT_EQ(third_host.Stop(), 0);

  // The host that listed the files a moment ago finds one gone once it opens it, and solves it again.
  player_.Await(player_.Begin("CalculateHistory", {ids[0], 0}));
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(1));

  Host fourth_host(machine_);
  const Player fourth(fourth_host, session_);
  const Guid first = ListingOf(fourth).at(kFlops[0]).Id;
  // It has read the folder once this answers.
  fourth.Await(fourth.Begin("CalculateHistory", {first, 0}));
  EXPECT_THAT(ListingOf(fourth), AllWithStatus(Not("File")));
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(1));
  for (Host* host : {&fourth_host, &second_host_}) {
    EXPECT_EQ(host->Stop(), 0);
    EXPECT_EQ(host->Output(), "");
  }
}

TEST_F(SharedFolderTest, AHostLoadsTheSolutionThatAnotherHostSavedSinceItReadTheFolder) {
  // The second host reads the folder for another user before the first saves.
  const Player others(second_host_, machine_.SessionOf(1));
  others.Call("GetHistory");
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = kFlops[0];
  const Guid id = player_.Solve(key).Id;
  const auto saved = Files();
  ASSERT_THAT(saved, SizeIs(1));

  machine_.AwaitKept(std::span(&id, 1));
  EXPECT_EQ(ListingOf(second_).at(kFlops[0]).Id, id);
  second_.Await(second_.Begin("CalculateHistory", {id, 0}));
  EXPECT_EQ(Files(), saved);
  EXPECT_EQ(second_.Call("Cancel", {id}), kTrue);
  EXPECT_EQ(ListingOf(second_).at(kFlops[0]).Status, "File");
}

// A host keeps in memory what it solved, or read back from a file, after another host deleted that file. Asked for the
// solution again, it saves it anew rather than show it finished with the file that is gone, even in its answer.
TEST_F(SharedFolderTest, AHostAskedAgainForASolutionWhoseFileAnotherHostDeletedSavesItAgain) {
  const HistoryRecordDto solved = player_.Solve(SmallKey());
  second_.Await(second_.Begin("CalculateHistory", {solved.Id, 0}));
  for (const auto& [deleting, asking] : {std::pair(&second_, &player_), {&player_, &second_}}) {
    ASSERT_EQ(deleting->Call("Delete", {solved.Id}), kTrue);
    ASSERT_THAT(machine_.SavedSolutions(), IsEmpty());
    const HistoryRecordDto answered = AnsweredEntry(asking->Call("Calculate", {SmallKey()}));
    EXPECT_EQ(answered.Id, solved.Id);
    EXPECT_NE(answered.HistoryStatus, "Finished");
    EXPECT_EQ(AwaitOnlyFile(*asking, solved.Id).Time, solved.Time);
  }
}

/// A file renamed by hand while the host runs is opened by its key, as a new host would open it, and not solved again.
TEST_F(SharedFolderTest, AHostOpensTheFileOfAnEntryThatWasRenamedByHandWhileItRan) {
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = kFlops[0];
  const Guid id = player_.Solve(key).Id;
  ASSERT_THAT(machine_.SavedSolutions(), SizeIs(1));
  EXPECT_EQ(player_.Call("Cancel", {id}), kTrue);  // Else the solution is still in memory.
  const std::filesystem::path renamed = machine_.SavedSolutions().at(0).parent_path() / "kept by hand.slv";
  std::filesystem::rename(machine_.SavedSolutions().at(0), renamed);
  const auto before = Files();

  player_.Await(player_.Begin("CalculateHistory", {id, 0}));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(player_.Call("Cancel", {id}), kTrue);
  EXPECT_EQ(ListingOf(player_).at(kFlops[0]).Status, "File");
  EXPECT_EQ(player_.Call("Delete", {id}), kTrue);
  EXPECT_THAT(machine_.SavedSolutions(), IsEmpty());
}

// A host that listed the history before another host of the user made an entry learns of that entry once it is asked
// for its id, which the service lists: it opens the entry's file and lists the entry from then on, also where it has
// an entry of that key of its own. An id that the service does not list stays unknown.
TEST_F(SharedFolderTest, AHostLearnsAnEntryThatAnotherMadeSinceItListedTheHistoryWhenAskedForIt) {
  player_.Call("GetHistory");
  second_.Call("GetHistory");
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = kFlops[0];
  const HistoryRecordDto made = player_.Solve(key);
  key.Task->Flop = kFlops[1];
  const HistoryRecordDto own = second_.Solve(key);
  const HistoryRecordDto repeated = player_.Solve(key);
  ASSERT_NE(repeated.Id, own.Id);
  const std::vector<Guid> ids = {made.Id, repeated.Id};
  machine_.AwaitKept(ids, [](const HistoryItemDto& item) { return item.NormalizedKey.has_value(); });
  ASSERT_THAT(machine_.SavedSolutions(), SizeIs(2));

  // As in a new process, the id of a record that repeats an entry's key of its day answers as that entry.
  for (const auto& [asked, listed] : {std::pair(made, made.Id), {repeated, own.Id}}) {
    const Reply answer = second_.Call("CalculateHistory", {asked.Id, 0});
    ASSERT_EQ(answer.StatusCode, 200) << answer.Content.value_or("");
    EXPECT_EQ(AnsweredEntry(answer).Id, listed);
    const HistoryRecordDto opened = second_.Await(listed);
    EXPECT_EQ(opened.Time, asked.Time) << "solved again rather than opened";
    EXPECT_NEAR(opened.IpEv.value_or(NAN), asked.IpEv.value(), 1e-3);
  }
  EXPECT_EQ(ListingOf(second_).at(kFlops[0]).Id, made.Id);
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(2));
  EXPECT_THAT(second_.Call("CalculateHistory", {Guid::New(), 0}), FailedWith("was not found"));
}

/// The internal API numbers the users of each of its databases anew: the first user of another database has the number
/// that the first user of this one had.
TEST_F(SharedFolderTest, AUserOfAnotherDatabaseReachesNoneOfTheSolutionsOfTheUserWhoseNumberItHas) {
  const std::vector<Guid> ids = SolveAll(player_);
  const auto solved = Files();
  ASSERT_THAT(solved, SizeIs(kFlops.size()));
  machine_.AwaitKept(ids);

  const Player stranger(host_, machine_.SwitchDatabase("other", {"c@example.test"}).at(0));
  host_.Restart();
  EXPECT_THAT(ListingOf(stranger), IsEmpty());
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = kFlops[0];
  const HistoryRecordDto own = stranger.Solve(key);
  EXPECT_THAT(Files(), SizeIs(kFlops.size() + 1));
  EXPECT_EQ(stranger.Call("Delete", {own.Id}), kTrue);
  EXPECT_EQ(Files(), solved);

  std::vector<std::string> users;
  for (int user = 0; user < Machine::kUsers; ++user) users.push_back(Machine::EmailOf(user));
  ASSERT_EQ(machine_.SwitchDatabase("service", users).at(0), session_);
  host_.Restart();
  const std::map<std::string, Listed> listed = ListingOf(player_);
  EXPECT_THAT(listed, SizeIs(kFlops.size()));
  EXPECT_THAT(listed, AllWithStatus("File"));
  for (const Guid& id : ids) player_.Await(player_.Begin("CalculateHistory", {id, 0}));
  EXPECT_EQ(Files(), solved);
}

}  // namespace
}  // namespace quandrel::harness
