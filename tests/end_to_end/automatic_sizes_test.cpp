#include <regex>

#include "domain/api/solver_static.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

/// A spot whose flop bets, for `player` or for both, are for the library to choose.
CompoundTaskKeyDto Automatic(const std::string& marker, const std::string& player) {
  CompoundTaskKeyDto key = SmallKey();
  const std::string whose = player.empty() ? "" : R"("player": ")" + player + R"(", )";
  key.Task->Rules = FromJsonText<CompoundTaskKeyDto>(R"({"task": {"rules": [{)" + whose +
                                                     R"("phase": "Flop", "state": "Bet", "actions": [")" + marker +
                                                     R"("]}, {"state": "Bet", "actions": ["100%"]}]}})")
                        ->Task->Rules;
  return key;
}

/// The sizes that a resolved marker lists, such as "Auto2(33%,75%)".
std::vector<std::string> ResolvedSizes(const std::string& key, const std::string& marker) {
  std::smatch match;
  if (!std::regex_search(key, match, std::regex("\"" + marker + "\\(([^)]*)\\)\""))) return {};
  std::vector<std::string> sizes;
  std::stringstream list(match[1].str());
  for (std::string size; std::getline(list, size, ',');) sizes.push_back(size);
  return sizes;
}

class AutomaticSizesTest : public HostTest {
 protected:
  std::string KeyOf(const Guid& id) {
    return ToJsonText(player_.Call("GetSolverStatic", {id}).As<SolverStaticDto>().HistoryRecord.value().Key);
  }
};

TEST_F(AutomaticSizesTest, EachMarkerResolvesToCandidatesThatTheEntryKeepsAfterARestart) {
  const std::vector<std::string> candidates{"25%", "33%", "50%", "66%", "75%", "100%", "125%"};
  struct Case {
    const char* Marker;
    const char* Player;
    size_t MostSizes;
  };
  std::vector<std::pair<Guid, Case>> solved;
  for (const Case& each : {Case{"Auto", "OOP", 2}, {"Auto1", "", 1}, {"Auto2", "IP", 2}}) {
    SCOPED_TRACE(each.Marker);
    const Guid id = player_.Solve(Automatic(each.Marker, each.Player)).Id;
    const std::vector<std::string> sizes = ResolvedSizes(KeyOf(id), each.Marker);
    EXPECT_FALSE(sizes.empty()) << KeyOf(id);
    EXPECT_LE(sizes.size(), each.MostSizes);
    EXPECT_THAT(sizes, testing::IsSubsetOf(candidates));
    solved.emplace_back(id, each);
  }

  std::vector<std::string> keys;
  for (const auto& [id, each] : solved) keys.push_back(KeyOf(id));
  host_.Restart();
  player_.Poll();  // The session's engine lists its history.
  for (size_t index = 0; index < solved.size(); ++index) {
    EXPECT_EQ(KeyOf(solved[index].first), keys[index]);
    const auto& [marker, player, _] = solved[index].second;
    const HistoryRecordDto again = player_.Solve(Automatic(marker, player));
    EXPECT_EQ(again.Id, solved[index].first);
    EXPECT_EQ(again.RunningMs.value_or(0), 0) << "answered from its file";
  }
}

TEST_F(AutomaticSizesTest, AQueuedEntryChoosesItsSizesBeforeItIsSolved) {
  const Guid id = player_.Await(player_.Begin("Queue", {Automatic("Auto1", "")})).Id;
  EXPECT_THAT(ResolvedSizes(KeyOf(id), "Auto1"), testing::SizeIs(1)) << KeyOf(id);
}

TEST_F(AutomaticSizesTest, TheTrialShowsInPollAndIsCancelled) {
  CompoundTaskKeyDto key = Automatic("Auto", "OOP");
  key.Task->Stacks = 20400;  // A trial far too long to end unseen.
  key.Task->OOPRange = key.Task->IPRange = "77+,AJs+,KQs,T9s,65s";
  const Guid id = player_.Begin("Calculate", {key});
  const HistoryRecordDto trying = player_.Await(id, [](const HistoryRecordDto& entry) {
    const auto& progress = entry.AutoBuilderProgress;
    return progress && progress->Records && !progress->Records->empty() && progress->Records->at(0)->Progress > 0;
  });
  EXPECT_EQ(trying.ClientStatus, "Preparation");
  EXPECT_EQ(trying.AutoBuilderProgress->Records->at(0)->Owner, "OOP");

  EXPECT_EQ(player_.Call("Cancel", {id}), kTrue);
  const HistoryRecordDto cancelled = player_.Entry(id);
  EXPECT_EQ(cancelled.ClientStatus, "Abandoned");
  EXPECT_THAT(KeyOf(id), AllOf(HasSubstr("\"Auto\""), Not(HasSubstr("Auto("))));
  EXPECT_THAT(machine_.SavedSolutions(), testing::IsEmpty());
}

TEST_F(AutomaticSizesTest, AMarkerThatNoSizingReadsIsRefusedBeforeAnEntryIsMade) {
  for (const char* rule : {R"({"state": "Raise", "phase": "Flop", "actions": ["Auto1"]})",
                           R"({"state": "Bet", "phase": "Turn", "actions": ["33%", "Auto"]})",
                           R"({"state": "Bet", "actions": ["Auto2"]})"}) {
    CompoundTaskKeyDto key = SmallKey();
    key.Task->Rules =
        FromJsonText<CompoundTaskKeyDto>(R"({"task": {"rules": [)" + std::string(rule) + "]}}")->Task->Rules;
    for (const char* name : {"Calculate", "Queue"}) {
      EXPECT_THAT(player_.Call(name, {key}), FailedWith("sizes only flop bets, and this rule is for state")) << rule;
    }
  }
  EXPECT_THAT(player_.Poll().History, testing::Optional(testing::IsEmpty()));
}

}  // namespace
}  // namespace quandrel::harness
