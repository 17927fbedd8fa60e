/*
 * Checks the records exchanged with clients: how they are read from JSON, written back, sent as
 * replies and printed as text. Most tests start from a literal JSON text, because it can express
 * nulls and absent members directly, and compare the output character by character. Replies
 * written in parts are held against the text of the whole node tree. Two tests cover calculation
 * on the records, namely the shifts looked up per tree node and their subtraction from a frame's
 * expected values.
 */
#include "domain/api/choose_ranges.h"
#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/get_aggregated_runouts_info.h"
#include "domain/api/get_history.h"
#include "domain/api/poll.h"
#include "domain/api/solver_static.h"
#include "domain/errors/api_response.h"
#include "support/json_records.h"
#include "support/throws.h"

namespace quandrel {
namespace {

TEST(ApiRecords, ResultsKeepTheirWireForms) {
  // The null beside a full node checks that an absent element keeps its place in the list, as
  // parent and index refer to positions.
  ExpectRoundTrip<SolverStaticDto>(
      R"({"nodes":[{"index":1,"pot":10,"potAligned":8,"templateRaise":0.5,"allinBet":90,"nodeId":"F:c","actionId":"c",)"
      R"("createdBy":"rule","actions":[{"player":"IP","bet":5,"isAllin":false,"type":"Bet"}],"parent":0},null],)"
      R"("ipPockets":["AhKh"],"oopPockets":[],"ipStarters":[{"name":"AKs","pocketIndices":[0],"probability":1}],)"
      R"("oopStarters":[],"ipWeights":[0.5],"oopWeights":[],"ipEvPre":1,"oopEvPre":2,"ipEvFlop":3,"oopEvFlop":4,)"
      R"("ipShifts":[5],"oopShifts":[6],"effectivePrizePool":1})");
  // The text mixes null list elements, empty objects and a NaN, which JSON has no number for and
  // which therefore travels as the string "NaN".
  ExpectRoundTrip<GetAggregatedNodeInfoApi::Result>(
      R"({"descriptors":{"pocketHand":{"ip":{"frameIndex":1,"mode":"m","nodeId":"F"},"oop":{"frameIndex":0},)"
      R"("next":{"frameIndex":2}},"madeHand":{},"strategyRange":{},"rangeRange":{},"tables":{}},)"
      R"("content":[null,{"player":"IP","nodeId":"F","nodeIdEncoding":"F","isLocked":true,"aggregated":{"name":"all",)"
      R"("ev":1,"equity":0.5,"probabilities":[1],"evs":["NaN"],"internalWeights":[2],"internalWeight":3,"combo":4,)"
      R"("cumulative":5,"equities":[6],"combos":[7],"cumulatives":[8],"unreachable":false,"unreachables":[true,false]},)"
      R"("pockets":[],"starters":[],"equityChart":[{"points":[{"ev":1,"weight":2}]}],"categories":[{"madeHand":"Set",)"
      R"("draw":"None","pockets":["2c2d"],"aggregated":{"evsGradient":[{"value":1,"weight":2}],"equitiesGradient":[]}}],)"
      R"("madeHand":[{"name":"Set","category":"Trips"}],"draw":["None"],"effectivePrizePool":1}]})");
  // An empty list that is present is written as [], and zero counts and ids are written as well. 1
  // << 34 does not fit 32 bits, so the operand is widened before the shift and the full number
  // must appear.
  EXPECT_EQ(ToJsonText(PollApi::Result{.RecentGroupped = std::vector<PollApi::RecentGroupDto>(),
                                       .AvailableMemory = uint64_t{1} << 34}),
            R"({"recentGroupped":[],"activeSolvers":0,"solvers":0,"availableMemory":17179869184,"totalMemory":0,)"
            R"("serverId":"00000000-0000-0000-0000-000000000000","engineId":"00000000-0000-0000-0000-000000000000"})");
}

TEST(ApiRecords, AReplyWrittenAPartAtATimeIsTheTextOfItsNodes) {
  // Quotes, a non-ASCII letter, NaN, a small exponent, a null flop and an empty object each take
  // their own path through the writer, so the sample includes all of them.
  const auto history = ReadJson<GetHistoryApi::Result>(
      R"({"history":[{"id":"82fe56c3-8bf9-44ea-8ff4-752a4d098bc3","clientStatus":"Enqueued","ipEv":"NaN",)"
      R"("key":{"task":{"flop":"Qs7s2s","stacks":1400,"oopRange":"AA","ipRange":"KK"},"batchMeta":{)"
      R"("id":"16110ee0-8bf9-44ea-8ff4-752a4d098bc3","flops":["Qs7s2s",null,"Kd8d3d"]},"locks":[],)"
      R"("targetExploitability":"2%"},"name":"a \"quoted\" caf\u00e9","fileSize":123456789,"exploitability":1E-05},{"id":)"
      R"("16110ee0-8bf9-44ea-8ff4-752a4d098bc3","isFolder":true,"autoBuilderProgress":{}}]})");
  // Respond must yield the same reply as building the node tree first and turning it into text,
  // whatever the result's shape.
  const auto expect_nodes_text = [](const auto& result) {
    EXPECT_EQ(ApiResponse::Respond(result), ApiResponse::Ok(ToJson(result).ToString()));
  };
  expect_nodes_text(history);
  // The next cases separate a missing list from an empty one, then try a bare list as the result
  // and a list of default elements.
  expect_nodes_text(GetHistoryApi::Result());
  expect_nodes_text(GetHistoryApi::Result{.History = std::vector<HistoryRecordDto>()});
  expect_nodes_text(history.History.value());
  expect_nodes_text(PollApi::Result{.RecentGroupped = std::vector<PollApi::RecentGroupDto>(3)});
  // An empty optional gives the reply without content, not the text null.
  EXPECT_EQ(ApiResponse::Respond(std::optional<GetHistoryApi::Result>()), ApiResponse::Ok());
}

TEST(ApiRecords, AChosenActionIsReadAsALetterAndWrittenAsANumber) {
  // The escaped and the literal letters check that both spellings give one character beyond ASCII.
  const auto result = ReadJson<ChooseRangesApi::Result>(
      R"({"ipRange":"AA","actions":[{"player":1,"action":"c","amount":2.5},{"action":"x"},{"action":"\u00e9"},)"
      R"({"action":"ж"}]})");
  // The numbers are character codes: c is 99, x is 120, é is 233 and ж is 1078. A missing player
  // is written as 0, while a missing amount is left out.
  EXPECT_EQ(ToJsonText(result), R"({"ipRange":"AA","actions":[{"player":1,"action":99,"amount":2.5},)"
                                R"({"player":0,"action":120},{"player":0,"action":233},{"player":0,"action":1078}]})");
  // The printed form shows the letter again and leaves an absent amount blank.
  EXPECT_EQ(ToStringSafe(result.Actions->at(1)), "ActionDto { Player = 0, Action = x, Amount =  }");
  EXPECT_EQ(ToStringSafe(result.Actions->back()), "ActionDto { Player = 0, Action = ж, Amount =  }");

  // The service's form, with the letter as a text, reads back.
  for (const auto& action : *result.Actions) {
    // WriteMembers keeps the letter as a string, unlike ToJsonText above.
    const Json written{WriteMembers(*action)};
    EXPECT_EQ(ReadJson<ChooseRangesApi::ActionDto>(written.ToString()), action) << written.ToString();
  }
  EXPECT_EQ(Json{WriteMembers(*result.Actions->back())}.ToString(), R"({"player":0,"action":"ж"})");

  // Exactly one UTF-16 unit is accepted. The musical sign lies beyond U+FFFF and needs two,
  // whether given directly or as a pair of escapes; empty text, two letters and a bare number fail
  // too.
  for (const char* text : {R"({"action":"ca"})", R"({"action":9})", R"({"action":""})", R"({"action":"𝄞"})",
                           R"({"action":"\ud834\udd1e"})"}) {
    EXPECT_THAT([&] { ReadJson<ChooseRangesApi::ActionDto>(text); }, FailsWith("Could not parse char")) << text;
  }
}

TEST(ApiRecords, ShiftsFollowTheNodesIndexesAndRefuseBadOnes) {
  const auto shifts_of = [](std::string_view tree) {
    // Each node's index selects a value from the array, which is added to the base 2^24. Results
    // follow node order, so index 1 comes first: 16777216 + 1, then 16777216 + 0.25. Floats at
    // that size are two apart upwards, so the sums need doubles.
    return ReadJson<SolverTreeDto>(tree).ShiftsOfNodes(std::array{0.25f, 1.0f}, 0x1p24f);
  };
  // Neither sum fits a float.
  EXPECT_THAT(shifts_of(R"({"nodes":[{"index":1},{"index":0}]})"), testing::ElementsAre(16777217.0, 16777216.25));
  // Refused are a missing node list, a null node, a negative index, and index 2 in an array of
  // two.
  for (const char* tree : {"{}", R"({"nodes":[null]})", R"({"nodes":[{"index":-1}]})", R"({"nodes":[{"index":2}]})"}) {
    EXPECT_THROW(shifts_of(tree), PreconditionException) << tree;
  }
}

TEST(ApiRecords, AShiftLowersEveryExpectedValueAndNothingElse) {
  // Builds a frame in which # marks each expected value and every other number is 5. Splitting at
  // # and joining with the wanted value fills all the marks at once.
  const auto frame_with_ev = [](std::string_view ev) {
    // Equities, combos and weights share the starting value 5, so a shift that strayed into them
    // would show in the comparison.
    const std::string row = R"({"ev":#,"equity":5,"evs":[#,#],"equities":[5],"combo":5})";
    const std::string text = R"({"aggregated":)" + row + R"(,"pockets":[null,)" + row + R"(],"starters":[)" + row +
                             R"(],"equityChart":[{},{"points":[{"ev":#,"weight":5}]}],"categories":[{},null,)" +
                             R"({"aggregated":{"handInfo":)" + row + R"(,"evsGradient":[{"value":#,"weight":5}],)" +
                             R"("equitiesGradient":[{"value":5}]}}],"effectivePrizePool":5})";
    return ReadJson<GetAggregatedNodeInfoApi::Frame>(JoinToString(Split(text, "#"), ev));
  };
  auto frame = frame_with_ev("5");
  frame.SubtractFromEvs(1.5);
  // 5 - 1.5 = 3.5 is exact in binary, so the texts can be compared directly.
  EXPECT_EQ(ToJsonText(frame), ToJsonText(frame_with_ev("3.5")));
}

TEST(ApiRecords, ResultsPrintOverSeveralLines) {
  const auto node_info = ReadJson<GetAggregatedNodeInfoApi::Result>(
      R"({"descriptors":{"tables":{}},"content":[{"player":"IP","equityChart":[{}],)"
      R"("madeHand":[{"name":"Set","category":"Trips"},{"name":"Air"}]},null]})");
  // Entries are numbered from zero against the total, and a null one still gets its number.
  // IsLocked and EffectivePrizePool are printed at their defaults, while absent lists are left
  // out. A category joins name and group with a bar, or shows the name alone.
  EXPECT_EQ(node_info.ToStringMultilined(),
            "GetAggregatedNodeInfoApi.Result\n"
            "  FrameDescriptors\n"
            "    Tables: {}\n"
            "  0/2.\n"
            "  GetAggregatedNodeInfoApi.Frame[IP]\n"
            "    IsLocked: False\n"
            "    EquityChart: \n"
            "      {}\n"
            "    MadeHand: {Set|Trips,Air}\n"
            "    EffectivePrizePool: 0\n"
            "  1/2.\n"
            "  null\n");
  // The text has no ip part, so no block is printed for it; the card's missing numbers appear as
  // 0.
  EXPECT_EQ(
      ReadJson<GetAggregatedRunoutsInfoApi::Result>(R"({"oop":{"content":[{"card":"2c"}]}})").ToStringMultilined(),
      "GetAggregatedRunoutsInfoApi.Result\n"
      "  OOP: Frame: EffectivePrizePool: 0\n"
      "    {\"card\":\"2c\",\"ev\":0,\"equity\":0}\n");
  // The null node leaves no line, while the empty one is written with its zero defaults.
  EXPECT_EQ(ReadJson<SolverStaticDto>(R"({"nodes":[null,{}],"ipWeights":[1,0.5]})").ToStringMultilined(),
            "SolverStaticDto[]\n"
            "    {\"index\":0,\"pot\":0,\"potAligned\":0,\"allinBet\":0,\"parent\":0}\n"
            "  IPWeights: {1,0.5}\n");
  // Absent values are spelled out as null here rather than omitted.
  EXPECT_EQ(SolverTreeDto{.TreeSize = 12}.ToStringMultilined(),
            "SolverTreeDto: MemoryRequired: null; TreeSize: 12; ErrorCode: null\n");
}

}  // namespace
}  // namespace quandrel
