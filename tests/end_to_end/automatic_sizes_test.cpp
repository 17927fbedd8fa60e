/*
 * Runs automatic bet sizes through a real host: a rule holds a marker such as Auto1, solving
 * replaces it with chosen sizes, and the entry's key then lists them. Helpers build keys from
 * rules and read the chosen sizes back out of the key text. The tests follow an entry through
 * solving, queueing, cancelling and a restart. The last ones check that rules whose sizes cannot
 * be resolved are refused, both when a client sends them and when a stored hand holds them.
 */
#include <regex>

#include "domain/api/calculate_batch.h"
#include "domain/api/edit_strategy.h"
#include "domain/api/get_history.h"
#include "domain/api/solver_static.h"
#include "domain/errors/error_report.h"
#include "harness/service_link.h"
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
  // Without a player the member is left out of the JSON altogether, so the rule covers both
  // players.
  const std::string whose = player.empty() ? "" : R"("player": ")" + player + R"(", )";
  // The rules are parsed inside a whole key and only they are taken over, so the rest of SmallKey
  // stays. The second rule gives 100% to the bets that the marker's rule does not cover, such as
  // IP's flop bets when the player is OOP.
  key.Task->Rules = FromJsonText<CompoundTaskKeyDto>(R"({"task": {"rules": [{)" + whose +
                                                     R"("phase": "Flop", "state": "Bet", "actions": [")" + marker +
                                                     R"("]}, {"state": "Bet", "actions": ["100%"]}]}})")
                        ->Task->Rules;
  return key;
}

/// The sizes that a resolved marker lists, such as "Auto2(33%,75%)".
std::vector<std::string> ResolvedSizes(const std::string& key, const std::string& marker) {
  std::smatch match;
  // The opening quote and the bracket must enclose the marker exactly, so "Auto" does not find
  // "Auto1(33%)". A marker that has not been resolved gives an empty list, and only the first
  // match is read.
  if (!std::regex_search(key, match, std::regex("\"" + marker + "\\(([^)]*)\\)\""))) return {};
  std::vector<std::string> sizes;
  std::stringstream list(match[1].str());
  for (std::string size; std::getline(list, size, ',');) sizes.push_back(size);
  return sizes;
}

/// SmallKey with these rules, as a JSON list.
CompoundTaskKeyDto WithRules(const std::string& rules) {
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Rules = FromJsonText<CompoundTaskKeyDto>(R"({"task": {"rules": )" + rules + "}}")->Task->Rules;
  return key;
}

class AutomaticSizesTest : public HostTest {
 protected:
  // Asks the host for the key, so the tests see what a client would see.
  std::string KeyOf(const Guid& id) {
    return ToJsonText(player_.Call("GetSolverStatic", {id}).As<SolverStaticDto>().HistoryRecord.value().Key);
  }
};

TEST_F(AutomaticSizesTest, EachMarkerResolvesToCandidatesThatTheEntryKeepsAfterARestart) {
  const std::vector<std::string> candidates{"25%", "33%", "50%", "66%", "75%", "100%", "125%"};
  // MostSizes is an upper bound, because a sizing may settle on fewer sizes than its marker
  // allows.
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

  // The key texts are taken before the restart, to be compared with what the host gives
  // afterwards.
  std::vector<std::string> keys;
  std::vector<Guid> ids;
  for (const auto& [id, each] : solved) {
    keys.push_back(KeyOf(id));
    ids.push_back(id);
  }
  // With the sizes that were chosen.
  machine_.AwaitKept(ids, [](const HistoryItemDto& item) { return item.NormalizedKey.has_value(); });
  // The restart waits until each entry is kept with its normalized key; an earlier one could find
  // an entry without its chosen sizes.
  host_.Restart();
  player_.Poll();  // The session's engine lists its history.
  for (size_t index = 0; index < solved.size(); ++index) {
    EXPECT_EQ(KeyOf(solved[index].first), keys[index]);
    const auto& [marker, player, _] = solved[index].second;
    // Asks again with the bare marker, not with the sizes it resolved to. The same id must come
    // back without a new solve, so a request and its resolved entry have to be recognised as one.
    const HistoryRecordDto again = player_.Solve(Automatic(marker, player));
    EXPECT_EQ(again.Id, solved[index].first);
    EXPECT_EQ(again.RunningMs.value_or(0), 0) << "answered from its file";
  }
}

TEST_F(AutomaticSizesTest, AQueuedEntryChoosesItsSizesBeforeItIsSolved) {
  const Guid id = player_.Await(player_.Begin("Queue", {Automatic("Auto1", "")})).Id;
  EXPECT_THAT(ResolvedSizes(KeyOf(id), "Auto1"), testing::SizeIs(1)) << KeyOf(id);
}

TEST_F(AutomaticSizesTest, AnEntryQueuedBehindASolveIsKeptBeforeItsSizesAreChosen) {
  const Guid busy = player_.Begin("Calculate", {EndlessKey()});
  // Waits until the endless solve is really under way, so that the entry queued next has to stay
  // behind it.
  AwaitProgress(player_, busy);
  const Guid queued = player_.Begin("Queue", {Automatic("Auto1", "")});
  EXPECT_EQ(player_.Entry(queued).HistoryStatus, "Enqueued");
  // Waits only for the entry to be kept, without the condition on the normalized key used above,
  // since no sizes have been chosen yet.
  machine_.AwaitKept(std::span(&queued, 1));

  host_.Restart();
  const auto history = player_.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
  EXPECT_THAT(history, testing::Contains(testing::Field(&HistoryRecordDto::Id, queued)));
}

// An edit's key is made from the tree of the entry that it edits, which a queued entry has only once its sizes are
// chosen: until then the edit is refused, and no entry is made.
TEST_F(AutomaticSizesTest, AnEditOfAQueuedEntryThatHasNotChosenItsSizesIsRefused) {
  const Guid endless = player_.Begin("Calculate", {EndlessKey()});
  const Guid queued = player_.Begin("Queue", {Automatic("Auto1", "")});
  // The refusal below means something only while the entry is still waiting, so the test stops
  // here if it is not.
  ASSERT_EQ(player_.Entry(queued).HistoryStatus, "Enqueued");
  const size_t entries = player_.Poll().History.value().size();
  const LockEntryDto lock{"F", "", {{{"AA", PocketEntryDto{{{0, 1}}, "user"}}}}};
  const Reply refusal = player_.Call("EditStrategy", {EditStrategyApi::Input{queued, {{lock}}}});
  EXPECT_EQ(refusal.ErrorCode(), "QD3000");
  EXPECT_THAT(refusal.Content, testing::Optional(HasSubstr("is not built yet")));
  // The count taken before the edit must be unchanged, which shows that the refused edit left no
  // entry behind.
  EXPECT_EQ(player_.Poll().History.value().size(), entries);
  EXPECT_EQ(player_.Call("Cancel", {endless}), kTrue);
}

TEST_F(AutomaticSizesTest, TheTrialShowsInPollAndIsCancelled) {
  CompoundTaskKeyDto key = Automatic("Auto", "OOP");
  key.Task->Stacks = 20400;  // A trial far too long to end unseen.
  key.Task->OOPRange = key.Task->IPRange = "77+,AJs+,KQs,T9s,65s";
  const Guid id = player_.Begin("Calculate", {key});
  // Progress and its list of records may be unset at first, so each is checked before it is used.
  // The wait ends at the first record with progress above 0, and the cancel then strikes a trial
  // that is running.
  const HistoryRecordDto trying = player_.Await(id, [](const HistoryRecordDto& entry) {
    const auto& progress = entry.AutoBuilderProgress;
    return progress && progress->Records && !progress->Records->empty() && progress->Records->at(0)->Progress > 0;
  });
  EXPECT_EQ(trying.ClientStatus, "Preparation");
  EXPECT_EQ(trying.AutoBuilderProgress->Records->at(0)->Owner, "OOP");

  EXPECT_EQ(player_.Call("Cancel", {id}), kTrue);
  const HistoryRecordDto cancelled = player_.Entry(id);
  EXPECT_EQ(cancelled.ClientStatus, "Abandoned");
  // The key must still hold the bare marker. "Auto(" would mean that sizes had been written into
  // it in spite of the cancel.
  EXPECT_THAT(KeyOf(id), AllOf(HasSubstr("\"Auto\""), Not(HasSubstr("Auto("))));
  EXPECT_THAT(machine_.SavedSolutions(), testing::IsEmpty());
}

/// The actions that gave OOP's bets at the flop's first decision.
std::vector<std::string> LeadsOf(const SolverStaticDto& solved) {
  std::vector<std::string> leads;
  for (const auto& node : solved.Nodes.value()) {
    // Keeps the nodes one action below the flop's start: the code begins with "F:", has no further
    // colon from index 2 on, and is not "F:c". A code such as "F:c:x" is dropped for its second
    // colon.
    const std::string code = node->NodeId.value_or("");
    if (code.starts_with("F:") && code != "F:c" && code.find(':', 2) == code.npos) leads.push_back(*node->CreatedBy);
  }
  return leads;
}

// First solves without the spent rule to learn which size the marker chooses, then puts a spent
// rule in front and expects the same choice.
TEST_F(AutomaticSizesTest, AMarkerBehindASpentRuleOfItsPlayerChoosesItsOwnSizes) {
  const std::string marker = R"({"player": "OOP", "state": "Bet", "phase": "Flop", "actions": ["Auto1"]})";
  const std::string others = R"({"state": "Bet", "actions": ["100%"]})";
  const std::string alone = KeyOf(player_.Solve(WithRules("[" + marker + ", " + others + "]")).Id);
  const std::vector<std::string> chosen = ResolvedSizes(alone, "Auto1");
  ASSERT_THAT(chosen, testing::SizeIs(1)) << alone;
  // The spent rule below uses 125%, so the marker must have chosen something else, or the two
  // rules could not be told apart in the results.
  ASSERT_NE(chosen[0], "125%");

  // A limit of 0 spends a rule before any flop bet.
  for (const std::string limit : {"raiseNestingLimit", "raiseGlobalNestingLimit"}) {
    SCOPED_TRACE(limit);
    const std::string spent =
        R"({"player": "OOP", "state": "Bet", "phase": "Flop", ")" + limit + R"(": 0, "actions": ["125%"]})";
    // The spent rule stands first and covers the same flop bets as the marker, so the marker is
    // reached only if the limit of 0 is honoured.
    const Guid id = player_.Solve(WithRules("[" + spent + ", " + marker + ", " + others + "]")).Id;
    const auto solved = player_.Call("GetSolverStatic", {id}).As<SolverStaticDto>();
    const auto rules = solved.HistoryRecord.value().Key->Task->Rules.value();
    ASSERT_EQ(rules.size(), 3u) << "each rule once";
    // The spent rule stays in the key as it was written, and only the marker at index 1 is
    // resolved.
    EXPECT_EQ(rules[0]->Actions, NullableList<std::string>({"125%"}));
    EXPECT_EQ(ResolvedSizes(ToJsonText(rules[1]), "Auto1"), chosen);
    // The tree must agree with the key: OOP's flop bets come from the chosen size alone, not from
    // 125% or 100%.
    EXPECT_EQ(LeadsOf(solved), chosen);
  }
}

/// Rules with automatic sizes that no sizing resolves, and the reason for each.
const std::pair<std::string, std::string> kUnresolvable[] = {
    {R"([{"state": "Raise", "phase": "Flop", "actions": ["Auto1"]}])",
     R"("Auto1" sizes only flop bets, and this rule is for state Raise, street Flop: rules[0])"},
    {R"([{"state": "Bet", "phase": "Turn", "actions": ["33%", "Auto"]}])",
     R"("Auto" sizes only flop bets, and this rule is for state Bet, street Turn: rules[0])"},
    {R"([{"state": "Bet", "actions": ["Auto2"]}])", R"("Auto2" sizes only flop bets, and this rule is for state Bet)"},
    {R"([{"state": "Bet", "phase": "Flop", "actions": ["Auto3"]}])",
     R"("Auto3" is no automatic size: write Auto, Auto1 or Auto2: rules[0])"},
    {R"([{"state": "Bet", "phase": "Flop", "actions": ["50%"]}, {"state": "Bet", "phase": "Flop", "actions": ["Auto1"]},
         {"state": "Bet", "actions": ["66%"]}, {"state": "Raise", "actions": ["allin"]}])",
     R"("Auto1" is never read: rules[0] comes first for the flop bets of IP and OOP: rules[1])"},
    {R"([{"actions": []}, {"state": "Bet", "phase": "Flop", "actions": ["50%"]},
         {"state": "Bet", "phase": "Flop", "actions": ["Auto1"]}, {"state": "Bet", "actions": ["66%"]}])",
     R"("Auto1" is never read: rules[0] comes first for the flop bets of IP and OOP: rules[2])"},
    {R"([{"state": "Bet", "phase": "Flop", "player": "OOP", "raiseNestingLimit": 1, "actions": ["50%"]},
         {"state": "Bet", "phase": "Flop", "player": "OOP", "actions": ["Auto1"]}, {"state": "Bet", "actions": ["66%"]}])",
     R"("Auto1" is never read: rules[0] comes first for the flop bets of OOP: rules[1])"},
    {R"([{"state": "Bet", "phase": "Flop", "player": "OOP", "actions": ["Auto1"]},
         {"state": "Bet", "phase": "Flop", "player": "OOP", "actions": ["Auto2"]}, {"state": "Bet", "actions": ["66%"]}])",
     R"("Auto2" is never read: rules[0] comes first for the flop bets of OOP: rules[1])"},
    {R"([{"state": "Bet", "phase": "Flop", "player": "IP", "actions": ["Auto", "Auto1"]}])",
     R"("Auto1" follows "Auto": a rule has one automatic size at most: rules[0])"},
    {R"r([{"state": "Bet", "phase": "Flop", "actions": ["Auto"]}, {"state": "Raise", "actions": ["Auto7(50%)"]}])r",
     R"r("Auto7(50%)" is no automatic size: write Auto, Auto1 or Auto2: rules[1])r"}};

/// Sizes given as if a sizing had chosen them, where none does.
const std::pair<std::string, std::string> kMisplacedSizes[] = {
    {R"r([{"state": "Bet", "actions": ["66%"]}, {"state": "Raise", "actions": ["Auto7(50%)"]}])r",
     R"r("Auto7(50%)" is no automatic size: write Auto, Auto1 or Auto2: rules[1])r"},
    {R"r([{"state": "Bet", "phase": "Turn", "actions": ["Auto2(75%)"]}, {"state": "Bet", "actions": ["66%"]}])r",
     R"r("Auto2(75%)" sizes only flop bets, and this rule is for state Bet, street Turn: rules[0])r"}};

// A marker is refused when its rule is not limited to flop bets, when an earlier rule already
// covers all of its bets, when it shares a rule with another marker, or when its name is unknown.
// The reason names the rule by its index. In the fifth case of the first table rules[0] takes the
// flop bets of both players, so rules[1] is never read.
TEST_F(AutomaticSizesTest, SizesThatNoSizingResolvesAreRefusedBeforeAnEntryIsMade) {
  std::vector<std::pair<std::string, std::string>> cases(std::begin(kUnresolvable), std::end(kUnresolvable));
  cases.insert(cases.end(), std::begin(kMisplacedSizes), std::end(kMisplacedSizes));
  for (const auto& [rules, reason] : cases) {
    SCOPED_TRACE(rules);
    const CompoundTaskKeyDto key = WithRules(rules);
    for (const char* name : {"Calculate", "Queue"}) EXPECT_THAT(player_.Call(name, {key}), FailedWith(reason)) << name;
    CompoundTaskKeyDto batch = key;
    // A batch is given its flops separately, here "AsKd7c", so the task itself must not name one.
    batch.Task->Flop.reset();
    for (const char* name : {"CalculateBatch", "QueueBatch"}) {
      EXPECT_THAT(player_.Call(name, {CalculateBatchApi::Input{"AsKd7c", batch}}), FailedWith(reason)) << name;
    }
  }
  // After all the refusals the history must be present and empty, which shows that none of them
  // left an entry.
  EXPECT_THAT(player_.Poll().History, testing::Optional(testing::IsEmpty()));

  // What only starts like a marker is a size that the tree refuses, also at once.
  for (const char* size : {"auto", " Auto1"}) {
    const Reply refused =
        player_.Call("Calculate", {WithRules(R"([{"state": "Bet", "actions": [")" + std::string(size) + R"("]}])")});
    EXPECT_EQ(refused.ErrorCode(), "QD3000") << size;
    EXPECT_THAT(refused.Content, testing::Optional(HasSubstr("is no bet size"))) << size;
  }
}

TEST_F(AutomaticSizesTest, AStoredKeyWhoseSizesNoSizingResolvesIsRefusedWithTheCatalogueCode) {
  // A hand's key is stored as the parser gives it, and solved once its folder has settings.
  ServiceLink link(machine_.Address());
  // The address is written before the restart, so that the host starts with the link in the
  // service's place and the link can answer for it.
  machine_.WriteAddress(link.Address());
  host_.Restart();
  for (const auto& [rules, reason] : kUnresolvable) {
    SCOPED_TRACE(rules);
    // Makes the link answer the parser call with a single hand whose key holds the bad rules. That
    // way they reach the store without passing the checks on Calculate and Queue.
    link.Replace("ParseHistories", R"({"content":[)" + ToJsonText(WithRules(rules)) + "]}");
    const auto folder = player_.Call("PasteHands", {"Stored", "a hand"}).As<HistoryRecordDto>();
    const auto hands = player_.Call("LoadFolder", {folder.Id}).As<GetHistoryApi::Result>().History.value();
    ASSERT_EQ(hands.size(), 1);
    // The settings have to be applied first, because a hand is solved only once its folder has
    // some.
    ASSERT_EQ(player_.Call("ApplyFolderSettings", {folder.Id, R"({"targetExploitability": "2%"})"}), kNothing);
    // Both calls are made, in this order, before the first reply is examined, so the second acts
    // on an entry that has already been refused once.
    for (const Reply& refused :
         {player_.Call("CalculateHistory", {hands[0].Id, 0}), player_.Call("QueueHistory", {hands[0].Id})}) {
      EXPECT_EQ(refused.ErrorCode(), "QD3000");
      // The content is itself an error report in JSON. A reply without content is read as "{}",
      // which has no message and so fails the check instead of throwing.
      EXPECT_THAT(FromJsonText<ErrorReportDto>(refused.Content.value_or("{}"))->Message,
                  testing::Optional(HasSubstr(reason)));
    }
    // The code must be recorded on the entry as well, so that a client that only polls can also
    // see why the hand was not solved.
    EXPECT_EQ(player_.Entry(hands[0].Id).ErrorCode, "QD3000");
    EXPECT_EQ(player_.Call("Delete", {hands[0].Id}), kTrue) << "an entry that cannot be solved can still go";
  }
}

}  // namespace
}  // namespace quandrel::harness
