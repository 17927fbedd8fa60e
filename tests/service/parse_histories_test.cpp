/*
 * Feeds hand history texts to the ParseHistories service and checks the task keys made from them:
 * positions, stacks, bets, ranges and the recorded hand. Parse posts a text and runs Check on each
 * key that returns, so the tests that use it also prove that their keys are valid. Variants are
 * made by replacing a phrase in one of the sample hands, which ties these tests to the exact
 * wording of the samples. The last test calls the parser directly, because it runs it several
 * times for every character of the samples.
 */
#include "service/hands/parse_histories.h"

#include <boost/algorithm/string/replace.hpp>

#include "domain/settings/settings.h"
#include "domain/task/compound_task_key.h"
#include "domain/task/dto_mapping.h"
#include "sample_hands.h"
#include "service/hands/preflop_line.h"
#include "service_fixture.h"

namespace quandrel {
namespace {

using boost::replace_all_copy;
using testing::ElementsAre;
using testing::HasSubstr;

/// Every key must pass the library's checks as it stands.
void Check(const CompoundTaskKeyDto& key) {
  // The message is validated first, and then the key built from it, since the two checks are
  // separate.
  key.Validate();
  CompoundTaskKey::FromDto(key).Validate(QuandrelSettings());
}

class ParseHistoriesTest : public ServiceTest {
 protected:
  std::vector<CompoundTaskKeyDto> Parse(const std::string& text, const PayoutsInfoDto& info = {}) const {
    const auto keys =
        Post<std::vector<CompoundTaskKeyDto>>("ParseHistories", ToJsonText(HistoriesWithMetaDto{info, text}));
    for (const CompoundTaskKeyDto& key : keys) Check(key);
    return keys;
  }
};

TEST_F(ParseHistoriesTest, ACashHandGivesItsSpot) {
  // Both prizes and rake are sent, but a cash hand takes over only the rake.
  const CompoundTaskKeyDto key = Parse(kCashHand, {.Places = "50;30", .Rake = RakeDto{0.05, 3}}).at(0);
  EXPECT_EQ(ToJsonText(key.Meta),
            R"({"ipPosition":2,"oopPosition":4,"stacks":[25,18.05,1024.7,22.15,31.4],"bets":[0.25,0,1.1,0.1,1.1]})");
  const SolverTaskDto& task = *key.Task;
  EXPECT_THAT(*task.StacksArray, ElementsAre(1024.7, 31.4));
  EXPECT_EQ(task.Flop, "Qs7d2c");
  EXPECT_EQ(task.PreflopBet, 1.1);
  // The dead pot is what the folded players left: 0.25 + 0.1 from the bets above.
  EXPECT_EQ(task.DeadPot, 0.35);
  EXPECT_EQ(task.Rake, (RakeDto{0.05, 3}));
  EXPECT_FALSE(task.Payouts);

  // The expected ranges come from replaying the hand's preflop decisions: seat 2 raises and seat 4
  // calls.
  PreflopLine line(5);
  line.Raise(2);
  line.Call(4);
  EXPECT_EQ(task.IPRange, line.RangeOf(2));
  EXPECT_EQ(task.OOPRange, line.RangeOf(4));
}

TEST_F(ParseHistoriesTest, AKeyCarriesTheWholeHand) {
  const GameHistoryDto game = *Parse(kCashHand).at(0).GameHistory;
  EXPECT_EQ(game.HeroId, "Di");
  EXPECT_EQ(game.HeroHand, "AhQh");
  const HandHistoryDto& history = *game.History;
  EXPECT_EQ(history.HandID, "7001");
  EXPECT_EQ(history.TableName, "Maple's");
  EXPECT_EQ(history.When->ToString(), "2031-03-09T08:04:11");
  // The record keeps the turn card too, while the task made from the same hand holds only the
  // flop.
  EXPECT_EQ(history.Cards, "Qs7d2c9h");
  EXPECT_EQ(history.IsPartialHistory, false);
  EXPECT_EQ(ToJsonText(history.Blinds), R"({"ante":0,"smallBlind":0.1,"bigBlind":0.25})");

  std::vector<std::string> positions;
  for (const auto& player : *history.Players) positions.push_back(*player->PositionName);
  EXPECT_THAT(positions, ElementsAre("HJ", "CO", "BTN", "SB", "BB"));
  EXPECT_EQ(history.Players->at(2)->Result, (HandResultDto{.TotalBet = 5.6, .TotalWon = 11}));
  // The raiser began with 31.4 and has put in 1.1 before the flop and 4.5 now, which leaves 25.8.
  // The pot includes bets of the current street: 2.55 from before the flop, this 4.5 and the
  // opponent's 1.5.
  EXPECT_EQ(ToJsonText(history.HandStates->at(8)),
            R"({"phase":"Flop","action":{"positionOnTable":4,"chips":4.5,"type":"Raise","chipsLeft":25.8,)"
            R"("chipsInFront":4.5,"phase":"Flop"},"isLast":false,"pot":[8.55]})");
}

TEST_F(ParseHistoriesTest, AOneSidedAnteKeepsThePotAndTheStacksBehind) {
  const CompoundTaskKeyDto key = Parse(kTournamentHand, {.Places = "50;30;20", .Rake = RakeDto{0.05, 3}}).at(0);
  const SolverTask task = ToSolverTask(*key.Task);
  // The ante of 200 and the folded small blind of 100 are dead money beside the two matched bets
  // of 1200. Only the out-of-position player paid the ante, so it comes off that stack alone: 5500
  // - 200 - 1200 = 4100 behind.
  EXPECT_EQ(task.Pot(), 200 + 100 + 2 * 1200);
  EXPECT_EQ(task.Stacks.IP - task.PreflopBet, 4000 - 1200);
  EXPECT_EQ(task.Stacks.OOP - task.PreflopBet, 5500 - 200 - 1200);
  EXPECT_EQ(key.Task->Payouts->Places, "50;30;20");
  EXPECT_THAT(*key.Task->Payouts->ProgressiveKnockouts, ElementsAre(5, 7.5, 5, 10));
  EXPECT_EQ(key.GameHistory->History->Tourney->Id, 880);
  EXPECT_EQ(key.GameHistory->History->IsPartialHistory, true);

  // Without prizes in the request, a tournament hand is also solved without payouts.
  EXPECT_FALSE(Parse(kTournamentHand).at(0).Task->Payouts);
}

TEST_F(ParseHistoriesTest, TheFirstLeftOfTheButtonIsOutOfPosition) {
  const auto oop_name = [&](const std::string& text) {
    const CompoundTaskKeyDto key = Parse(text).at(0);
    return key.GameHistory->History->Players->at(key.Meta->OopPosition)->Name;
  };
  EXPECT_EQ(oop_name(kHeadsUpHand), "Lee");
  EXPECT_EQ(oop_name(kTournamentHand), "Jo");
  // The button now folds and the small blind calls, adding 1100 to the 100 already posted. Ivy's
  // earlier fold is removed below, which leaves the two blinds, and the small blind is the first
  // left of the button.
  const std::string blinds_only = replace_all_copy(kTournamentHand, "Gus: calls 800", "Gus: folds\nIvy: calls 1100");
  EXPECT_EQ(oop_name(replace_all_copy(blinds_only, "Ivy: folds", "")), "Ivy");
}

TEST_F(ParseHistoriesTest, AJoiningPlayersDeadBlindGoesToThePot) {
  // Compared with the plain cash hand, only seat 1 changes, from 0 to 0.35.
  const std::string text = replace_all_copy(kCashHand, "Ed: sits out", "Cy: posts small & big blinds $0.35");
  EXPECT_THAT(*Parse(text).at(0).Meta->Bets, ElementsAre(0.25, 0.35, 1.1, 0.1, 1.1));
}

TEST_F(ParseHistoriesTest, AFileGivesAKeyForEachHandThatHasOne) {
  // This copy of the cash hand ends before the flop and must give no key; otherwise 7001 would
  // appear twice below.
  const std::string unplayed = kCashHand.substr(0, kCashHand.find("*** FLOP"));
  const std::string file = "\xEF\xBB\xBF" + kHeadsUpHand + "\n\n" + unplayed + kTournamentHand + "\n" + kCashHand;
  std::vector<std::string> ids;
  // The file has a byte order mark and Windows line ends, and its keys must come back in file
  // order.
  for (const auto& key : Parse(replace_all_copy(file, "\n", "\r\n"))) ids.push_back(*key.GameHistory->HistoryId);
  EXPECT_THAT(ids, ElementsAre("7003", "7002", "7001"));
}

TEST_F(ParseHistoriesTest, EveryKeyGivesATreeAsItStands) {
  const auto keys = Parse(kCashHand + kTournamentHand + kHeadsUpHand, {.Places = "50;30;20", .Rake = RakeDto{0.05, 3}});
  // Without this check an empty answer would pass, as the loop would have nothing to send.
  ASSERT_EQ(keys.size(), 3);
  for (const CompoundTaskKeyDto& key : keys) {
    const Reply reply = Send("POST", "GetStatic", ToJsonText(key.Task));
    EXPECT_EQ(reply.Status, 200) << reply.Body;
  }
}

TEST_F(ParseHistoriesTest, ATextWithoutASpotIsRefusedWithTheReason) {
  const struct {
    std::string From, To, Reason;
  } cases[] = {
      {"Hand #7002:", "Deal", "holds no hand"},
      {"Hold'em No Limit", "Omaha Pot Limit", "Hand #7002: it is not no-limit hold'em"},
      {"*** FLOP *** [Th 9h 4s]", "", "ends before the flop"},
      {"Hal: folds", "Hal: calls 1200", "3 players see the flop"},
      {"Gus: calls 800", "Gus: folds", "only one player sees the flop, where a solve takes two"},
      {"(4000 in", "(1200 in", "all-in before the flop"},
      {"(4000 in", "(1100 in", "does not fit the player's chips"},
      {"calls 800", "calls 700", "do not match"},
      {"calls 800", "calls 8,00", "no readable amount"},
      {"[Th 9h 4s]", "[Th 9h]", "no possible board"},
      {"[Th 9h 4s]", "[Th 9h Th]", "no possible board"},
      {"[Th 9h 4s]", "[Th 9h 1x]", "no possible board"},
      {"Seat #2 is the button", "", "button"},
      {"Jo: posts big blind 200", "", "big blind"},
  };
  // Each case spoils one phrase of a valid hand. The caller's stack of 4000 shows the limits: at
  // 1200 the call takes all of it, and at 1100 it cannot cover the bet. A call of 700 instead of
  // 800 leaves the bets 100 apart.
  for (const auto& [from, to, reason] : cases) {
    const HistoriesWithMetaDto request{.Histories = replace_all_copy(kTournamentHand, from, to)};
    EXPECT_THAT(*RefusalOf("ParseHistories", ToJsonText(request)).Message, HasSubstr(reason));
  }
}

TEST_F(ParseHistoriesTest, ADamagedHandGivesAValidKeyOrARefusal) {
  for (const std::string& hand : {kCashHand, kTournamentHand, kHeadsUpHand}) {
    for (size_t at = 0; at < hand.size(); ++at) {
      // Loses one character, a short run, or the whole rest of the text, as erase stops at the end
      // of the string.
      for (const size_t lost : {size_t{1}, size_t{9}, hand.size()}) {
        std::vector<CompoundTaskKeyDto> keys;
        try {
          // Only a Failure counts as a refusal, so any other exception fails the test. The keys
          // are checked outside the try block, where a Failure from validation cannot pass for a
          // refusal.
          keys = ParseHistories({PayoutsInfoDto{.Places = "2;1"}, std::string(hand).erase(at, lost)});
        } catch (const Failure&) {
        }
        for (const CompoundTaskKeyDto& key : keys) ASSERT_NO_THROW(Check(key)) << at << " " << lost;
      }
    }
  }
}

}  // namespace
}  // namespace quandrel
