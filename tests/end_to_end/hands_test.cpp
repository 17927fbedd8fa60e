/*
 * End-to-end tests that send text to a running host through player_.Call and check how it becomes
 * solver keys, stored hands and calculations. Parsed text takes one of two paths: JSON keys or
 * tasks are read directly, while other text is parsed as hands by the service. In both, a key sent
 * along fills in what the parsed one lacks. Later tests reuse ids returned by earlier calls, so
 * paste, load, settings and calculation must run in that order.
 */
#include "domain/api/get_history.h"
#include "domain/api/parse_history.h"
#include "domain/task/solver_external_task_dto.h"
#include "harness/service_link.h"
#include "host_fixture.h"
#include "service/sample_hands.h"

namespace quandrel::harness {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Keys holds optionals because an unreadable array element comes back as null in its own position.
class HandsTest : public HostTest {
 protected:
  using Keys = std::vector<std::optional<CompoundTaskKeyDto>>;

  Reply Parse(const std::string& text, const std::optional<CompoundTaskKeyDto>& key = std::nullopt) {
    return player_.Call("ParseHistory", {ParseHistoryApi::Input{text, key}});
  }
};

TEST_F(HandsTest, KeysAndTasksAreReadWithoutTheService) {
  player_.Poll();
  machine_.StopService();
  const CompoundTaskKeyDto key = SmallKey(), request{.TargetExploitability = "3%"};
  const std::string key_text = ToJsonText(key), task_text = ToJsonText(key.Task);
  // The expected result for a bare task: the task plus a target, with nothing else set.
  const auto task_with = [&](const char* target) {
    return CompoundTaskKeyDto{.Task = key.Task, .TargetExploitability = target};
  };

  EXPECT_THAT(Parse(key_text, request).As<Keys>(), ElementsAre(key));
  // With no key sent along, a bare task gets the default target of 1%; below, the request's 3%
  // replaces that default, but a full key keeps its own values.
  EXPECT_THAT(Parse(task_text).As<Keys>(), ElementsAre(task_with("1%")));
  EXPECT_THAT(Parse("[" + task_text + ",1,null," + key_text + "]", request).As<Keys>(),
              ElementsAre(task_with("3%"), std::nullopt, std::nullopt, key));
  EXPECT_EQ(Parse(" \r\n").Text(), "[]");
}

TEST_F(HandsTest, OtherTextIsParsedAsHandsAndCompletedByTheKeySentAlong) {
  const CompoundTaskKeyDto request{.Task = SolverTaskDto{.Rake = RakeDto{0.05, 3}},
                                   .BatchMeta = BatchMetaDto{Guid::New()}};
  const auto keys = Parse(kCashHand + "\n\n" + kHeadsUpHand, request).As<Keys>();
  ASSERT_EQ(keys.size(), 2);
  EXPECT_EQ(keys[0].value().Task.value().Rake, request.Task->Rake);
  EXPECT_EQ(keys[1].value().BatchMeta, request.BatchMeta);

  // A bare number or an empty array is rejected here, although a number inside an array merely
  // yields null.
  for (const char* text : {"no hand", "[]", "12"}) EXPECT_EQ(Parse(text).StatusCode, 400) << text;
}

TEST_F(HandsTest, PastedHandsMakeAFolder) {
  EXPECT_EQ(player_.Call("PasteHands", {"None", "no hand"}).StatusCode, 400);
  const auto folder =
      player_.Call("PasteHands", {"Monday", kCashHand + "\n\n" + kTournamentHand}).As<HistoryRecordDto>();
  EXPECT_EQ(player_.Call("ApplyFolderSettings", {folder.Id, R"({"sizing":2})"}), kNothing);

  const auto hands = player_.Call("LoadFolder", {folder.Id}).As<GetHistoryApi::Result>().History.value();
  ASSERT_EQ(hands.size(), 2);
  EXPECT_THAT(hands, testing::Each(testing::Field(&HistoryRecordDto::ParentId, folder.Id)));

  // One group of three ids, the folder and its two hands, also shows that the rejected paste left
  // no group behind.
  const auto groups = player_.Poll().RecentGroupped.value();
  ASSERT_EQ(groups.size(), 1);
  EXPECT_THAT(groups[0].HistoryIds.value(), ElementsAre(folder.Id, testing::_, testing::_));
}

TEST_F(HandsTest, AParsedKeyIsCompletedBeforeItsTaskIsRequired) {
  ServiceLink link(machine_.Address());
  // The address must be written before the restart for the host to reach the service through the
  // link, where replies can be replaced.
  machine_.WriteAddress(link.Address());
  host_.Restart();
  const CompoundTaskKeyDto request = SmallKey();
  const auto null_key = testing::FieldsAre(500, testing::Optional(testing::EndsWith("value is null: key\n")));

  // A parser that leaves the spot itself to the caller.
  link.Replace("ParseHistories", R"({"content":[{"targetExploitability":"3%"}]})");
  EXPECT_THAT(Parse("a hand", request).As<Keys>(),
              ElementsAre(CompoundTaskKeyDto{.Task = request.Task, .TargetExploitability = "3%"}));
  EXPECT_THAT(Parse("a hand"), FailedWith("value is null: key.Task"));

  // Pasting sends no key, so the hand is stored without a task and can be calculated only after
  // the folder's settings supply one.
  const auto folder = player_.Call("PasteHands", {"Tuesday", "a hand"}).As<HistoryRecordDto>();
  const auto hands = player_.Call("LoadFolder", {folder.Id}).As<GetHistoryApi::Result>().History.value();
  ASSERT_EQ(hands.size(), 1);
  EXPECT_EQ(player_.Call("ApplyFolderSettings", {folder.Id, request}), kNothing);
  EXPECT_EQ(player_.Call("CalculateHistory", {hands[0].Id, 0}).StatusCode, 200);
  player_.Await(hands[0].Id);  // The folder's settings gave the hand its spot.

  // One null entry fails the whole reply, even beside a usable one.
  link.Replace("ParseHistories", R"({"content":[{"targetExploitability":"3%"},null]})");
  EXPECT_THAT(Parse("a hand", request), null_key);
  // The count taken before the failing paste shows that it stores nothing.
  const size_t entries = player_.Poll().History.value().size();
  EXPECT_THAT(player_.Call("PasteHands", {"Wednesday", "a hand"}), null_key);
  EXPECT_EQ(player_.Poll().History.value().size(), entries);
}

TEST_F(HandsTest, AnExternalTextIsSolvedIfItIsOneKey) {
  const std::string key = ToJsonText(SmallKey());
  EXPECT_THAT(player_.Call("CalculateExternal", {SolverExternalTaskDto{"[" + key + "," + key + "]"}}),
              FailedWith("2 <> 1: parsed.Length"));
  const Guid id = player_.Begin("CalculateExternal", {SolverExternalTaskDto{key}});
  // Calculate with the same key returns the id of the finished external task.
  EXPECT_EQ(player_.Await(id).Id, player_.Begin("Calculate", {key}));
}

TEST_F(HandsTest, RangesAreChosenAndShowdownsJudged) {
  const char* button_against_blind =
      R"({"stacks":[200,200,200],"blinds":{"smallBlind":1,"bigBlind":2},"betsChain":[5,0,5]})";
  EXPECT_THAT(player_.Call("ChooseRanges", {button_against_blind}).Text(),
              AllOf(HasSubstr("\"ipRange\""), HasSubstr(R"({"player":0,"action":114,"amount":5})")));
  // On this board AhQh makes a pair of queens and 7s7c makes three sevens, so the out-of-position
  // hand wins.
  EXPECT_EQ(player_.Call("EvaluateOutcome", {R"({"community":"Qs7d2c9h3s","handIp":"AhQh","handOop":"7s7c"})"}).Text(),
            "OOP");
}

}  // namespace
}  // namespace quandrel::harness
