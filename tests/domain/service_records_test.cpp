/*
 * Pins the JSON and the printed text of the records exchanged with the service. Most tests read
 * literal JSON into a record, write it back and compare whole strings, so member order, number
 * form and the leaving out of unset members all count. The others check what changes on the way:
 * defaults gained by reading, flops shared between copies, and the payouts and rake that are
 * passed on from a task.
 */
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "domain/json/dto.h"
#include "domain/parser/hand_history.h"
#include "domain/task/solver_task_dto.h"
#include "domain/user/batch_meta.h"
#include "domain/user/histories_with_meta.h"
#include "domain/user/history_item.h"
#include "domain/user/result_with_meta.h"
#include "domain/user/tournament.h"
#include "support/json_records.h"

namespace quandrel {
namespace {

// These records are written into stored key texts, so their keys and their order must not change.
TEST(ServiceRecords, KeyMembersAreWrittenBackAsTheyCame) {
  // The id 9007199254740993 is 2^53 + 1, which a double cannot hold, so reading it through a
  // double would change its last digit. The null player, the non-ASCII name and the +02:00 offset
  // must also survive as written.
  ExpectRoundTrip<HandHistoryDto>(
      R"({"tourney":{"id":9007199254740993,"buyIn":{"totalBuyin":11,"koPart":5,"fee":1},)"
      R"("type":{"description":"Turbo","id":7},"server":"s","startChips":1500,"participants":9,)"
      R"("payoutStructure":{"payouts":[50,30.5]}},"handID":"17","when":"2021-03-04T05:06:07+02:00","tableName":"t",)"
      R"("blinds":{"ante":1,"smallBlind":10,"bigBlind":20},"hasSmallBlind":true,"players":[null,{"positionOnTable":1,)"
      R"("name":"Zoë","isHero":true,"positionName":"BB","seatPosition":4,"seatType":"x","initialChipCount":900,)"
      R"("bounty":2.5,"hand":"AhKd","handCombination":"pair","folded":false,)"
      R"("result":{"totalBet":20,"totalWon":41,"hasShowDown":true},"postActions":[]}],"handStates":[{"phase":"Flop",)"
      R"("action":{"positionOnTable":1,"chips":12.5,"type":"Bet","chipsLeft":3,"chipsInFront":4,"phase":"Flop"},)"
      R"("stateString":"b","isLast":false,"pot":[41],"pokerId":"p"}],"cards":"2c3c4d","isPartialHistory":true,)"
      R"("harringtonsM":7.5,"bigBlinds":45,"isCashHistory":false})");
  ExpectRoundTrip<TournamentDto>(
      R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"n","payouts":"50;25*2","pokerNetworkId":1,"speedId":2,)"
      R"("typeId":3,"playersPerTable":6,"sngPlayerCount":18,"playerCountWhenTourneyStops":1,)"
      R"("tournamentCreatorTypeId":4,"totalChipsSum":27000,"prizePool":100,"knockoutCoefficient":0.5,)"
      R"("isProgressiveKnockout":true,"knockoutsPlacesFrom":2,"knockoutsPlacesTo":9,"displayName":"d",)"
      R"("blindStructures":[{"id":8,"tsTournamentId":"0f8fad5b-d9cb-469f-a165-70867728950e","bigBlind":20,)"
      R"("smallBlind":10,"ante":1}]})");
  ExpectRoundTrip<BatchMetaDto>(
      R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","created":"2021-03-04T05:06:07Z","flops":["AhKd2c",null]})");
}

// A batch's flops, which each of its records names, are written once for all the copies that share them.
TEST(ServiceRecords, CopiesOfABatchShareItsFlopsAndTheTextThatTheyAreWrittenAs) {
  // A list that holds only null and an empty list are both values of their own, and must not be
  // written as if the flops were absent.
  for (const std::string_view flops : {R"(["AhKd2c",null,"Qs7s2s"])", R"([null])", "[]"}) {
    // The format string doubles its outer braces to get literal ones, and the single pair takes
    // the flops.
    const auto batch =
        ReadJson<BatchMetaDto>(fmt::format(R"({{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","flops":{}}})", flops));
    const BatchMetaDto copy = batch;
    // Compares addresses, not contents: the copy must point at the very list that the batch holds.
    EXPECT_EQ(&*copy.Flops, &*batch.Flops);
    // The first pass writes the batch and the second its copy, and both must give the same text.
    for (int time = 0; time < 2; ++time) {
      std::string text;
      AppendJson(text, time == 0 ? batch : copy);
      EXPECT_EQ(text, ToJsonText(batch)) << flops;
      EXPECT_EQ(ToJsonText(copy.Flops), flops);
    }
  }
}

// A record built in code writes nothing that is unset, but reading fills in the time, the small
// blind flag and the partial flag, even where the time was null. An empty blinds object likewise
// comes back with three zeros.
TEST(ServiceRecords, AHandThatWasReadGainsThreeDefaults) {
  EXPECT_EQ(ToJsonText(HandHistoryDto{}), "{}");
  EXPECT_EQ(ToJsonText(ReadJson<HandHistoryDto>(R"({"when":null,"blinds":{}})")),
            R"({"when":"0001-01-01T00:00:00","blinds":{"ante":0,"smallBlind":0,"bigBlind":0},)"
            R"("hasSmallBlind":false,"isPartialHistory":false})");
}

TEST(ServiceRecords, AHandPrintsOverSeveralLines) {
  const HandHistoryDto hand{.HandID = "17",
                            .Blinds = {{.SmallBlind = 0.5, .BigBlind = 1}},
                            .HandStates = {{HandStateDto{.Phase = "Flop", .Pot = {{3, 4.5}}}, HandStateDto{}}}};
  // The given prefix starts each line, nested states are indented further, and unset members get
  // no line, so the empty second state prints only its type name.
  EXPECT_EQ(hand.ToStringMultilined(">"),
            ">HandHistoryDto\n"
            ">  HandID: 17\n"
            ">  Blinds: BlindStructureDto { Ante = 0, SmallBlind = 0.5, BigBlind = 1 }\n"
            ">  HandStates: \n"
            ">    HandStateDto\n"
            ">      Phase: Flop\n"
            ">      Pot: {3,4.5}\n"
            ">    HandStateDto\n");
}

TEST(ServiceRecords, AReplyCarriesItsResultBesideTheSession) {
  const std::string session = R"("session":{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","user":{"email":"x"}})";
  // The memory figure is 2^34, too large for 32 bits, and the null tree size must read as unset.
  const auto items = ReadJson<ResultWithMetaDto<std::vector<HistoryItemDto>>>(
      R"({"content":[{"treeSize":null,"memoryRequired":17179869184}],)" + session + "}");
  EXPECT_THAT(items.Content.value(), testing::ElementsAre(HistoryItemDto{.MemoryRequired = uint64_t{1} << 34}));
  // The short text is the first eight characters of the id with the email in brackets; an empty
  // session still gives zeros and empty brackets.
  EXPECT_EQ(items.Session.value().ToShortText(), "0f8fad5b[x]");
  EXPECT_EQ(Session{}.ToShortText(), "00000000[]");

  // Without a content type the content may be anything and the session is still read. A reply that
  // has no content leaves it unset instead of failing.
  EXPECT_EQ(ReadJson<ResultWithMetaDto<>>(R"({"content":"anything",)" + session + "}").Session, items.Session);
  EXPECT_FALSE(ReadJson<ResultWithMetaDto<TournamentDto>>("{" + session + "}").Content);
}

// Places count only when they are not empty, and rake only when it has both an amount and a cap.
// When neither remains the result is null, not an empty object.
TEST(ServiceRecords, TheParserIsToldOnlyOfPlacesAndCappedRake) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "null"},
      {R"({"payouts":{}})", "null"},
      {R"({"payouts":{"places":""},"rake":{"amount":0.05}})", "null"},
      {R"({"payouts":{"places":""},"rake":{"amount":0.05,"cap":3}})", R"({"rake":{"amount":0.05,"cap":3}})"},
      {R"({"payouts":{"places":"50;30"},"rake":{"cap":3}})", R"({"places":"50;30"})"},
  };
  for (const auto& [task, expected] : cases) {
    EXPECT_EQ(ToJsonText(PayoutsInfoDto::FromTask(FromJsonText<SolverTaskDto>(task))), expected) << task;
  }
}

}  // namespace
}  // namespace quandrel
