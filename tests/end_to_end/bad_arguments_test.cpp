#include "host_fixture.h"

namespace quandrel::harness {
namespace {

/// Every export with arguments, a letter to each: session, id, optional id, JSON, JSON that is only forwarded, text
/// (a mode is one), date, number. A capital is read before the session is resolved.
struct Signature {
  const char* Name;
  std::string_view Letters;
};

constexpr Signature kSignatures[] = {
    {"BuildStructureTree", "Jns"},
    {"Calculate", "Js"},
    {"Queue", "Js"},
    {"CalculateHistory", "Ins"},
    {"QueueHistory", "Is"},
    {"CalculateBatch", "Js"},
    {"QueueBatch", "Js"},
    {"CalculateExternal", "Js"},
    {"EditStrategy", "Js"},
    {"Start", "Ist"},
    {"Stop", "Is"},
    {"UserStart", "stO"},
    {"UserStop", "sO"},
    {"SetPerformanceMode", "sn"},
    {"Cancel", "Is"},
    {"Delete", "Is"},
    {"GetStructureRanges", "Js"},
    {"GetBuckets", "Js"},
    {"GetAggregatedRunoutsInfo", "Js"},
    {"GetAggregatedNodeInfo", "Js"},
    {"GetHistory", "s"},
    {"LoadFolder", "is"},
    {"ApplyFolderSettings", "ijs"},
    {"Poll", "sd"},
    {"DeleteUserContent", "TTs"},
    {"UpsertUserContent", "TTTs"},
    {"GetAllUserContents", "s"},
    {"GetAllTournaments", "s"},
    {"UpsertTournament", "fs"},
    {"DeleteTournament", "is"},
    {"GetBlinds", "is"},
    {"UpsertBlind", "fs"},
    {"DeleteBlind", "ns"},
    {"ParseHistory", "js"},
    {"ParseTournament", "ts"},
    {"ChooseRanges", "fs"},
    {"EvaluateOutcome", "js"},
    {"PasteHands", "tts"},
    {"GetReport", "Is"},
    {"GetExploitabilityHistory", "Is"},
    {"GetSolverKey", "Is"},
    {"GetSolverStatic", "Is"},
    {"ForceSessionsRefresh", "s"},
    {"ReportIssue", "sOOT"},
};
static_assert(std::size(kSignatures) == 47 - 3, "all but Ping, GetConfiguration and GetAllNetworksAsync");

/// A bad argument, and the kinds of parameter for which it is the library's to refuse.
struct BadValue {
  const char* Name;
  Argument Value;
  std::string_view RefusedFor;
};

const std::u16string kMalformed = u"\xD800!";

std::vector<BadValue> BadValues() {
  return {{"null", nullptr, "sij"},
          {"empty", "", "siojd"},
          {"garbage", "{\"a\x01': ♠", "siojfd"},
          {"JSON null", "null", "siojfd"},
          {"a list", "[1]", "siojfd"},
          {"deep nesting", std::string(1000, '['), "siojfd"},
          {"malformed UTF-16", kMalformed, "siojfdt"}};
}

char KindOf(char letter) { return static_cast<char>(letter | 0x20); }

/// Well-formed arguments that name nothing.
std::vector<Argument> ArgumentsFor(const Signature& signature, const Argument& session) {
  const std::map<char, Argument> values{{'s', session}, {'i', Guid::New()}, {'o', Guid::New()},  {'j', "{}"},
                                        {'f', "{}"},    {'t', "text"},      {'d', "2030-01-01"}, {'n', -1}};
  std::vector<Argument> arguments;
  for (const char letter : signature.Letters) arguments.push_back(values.at(KindOf(letter)));
  return arguments;
}

class BadArgumentsTest : public HostTest {
 protected:
  Reply CallWith(const Signature& signature, const Argument& session, size_t position, const Argument& value) {
    std::vector<Argument> arguments = ArgumentsFor(signature, session);
    arguments[position] = value;
    return host_.Call(signature.Name, arguments);
  }
};

TEST_F(BadArgumentsTest, NoSessionAndAnUnknownOneAreForbidden) {
  for (const Signature& signature : kSignatures) {
    EXPECT_EQ(host_.Call(signature.Name, ArgumentsFor(signature, Guid())),
              (Reply{403, R"({"errorCode":"QD03","errorDescription":"No session provided"})"}))
        << signature.Name;
    EXPECT_EQ(host_.Call(signature.Name, ArgumentsFor(signature, Guid::New())),
              (Reply{403, R"({"errorCode":"QD04","errorDescription":"Invalid session"})"}))
        << signature.Name;
  }
}

TEST_F(BadArgumentsTest, EveryBadValueInEveryPlaceGetsAnEnvelope) {
  player_.Poll();  // With an engine, calls get further.
  for (const Signature& signature : kSignatures) {
    for (size_t position = 0; position < signature.Letters.size(); ++position) {
      const char kind = KindOf(signature.Letters[position]);
      if (kind == 'n') continue;
      for (const BadValue& bad : BadValues()) {
        const Reply reply = CallWith(signature, session_, position, bad.Value);
        const bool refused = bad.RefusedFor.find(kind) != std::string_view::npos;
        EXPECT_TRUE(refused ? reply.StatusCode == 500 : reply.StatusCode == 200 || reply.StatusCode == 400)
            << signature.Name << " with " << bad.Name << " at " << position << ": " << reply;
      }
    }
  }
}

TEST_F(BadArgumentsTest, WhatIsReadFirstDecidesBetweenTwoErrors) {
  for (const Signature& signature : kSignatures) {
    for (size_t position = 0; position < signature.Letters.size(); ++position) {
      const char letter = signature.Letters[position];
      if (letter == 'n' || letter == 's') continue;
      EXPECT_EQ(CallWith(signature, Guid(), position, kMalformed).StatusCode, letter == KindOf(letter) ? 403 : 500)
          << signature.Name << " at " << position;
    }
  }
}

TEST_F(BadArgumentsTest, MissingMembersAreNamed) {
  EXPECT_THAT(player_.Call("Calculate", {""}), FailedWith("value is null: input"));
  EXPECT_THAT(player_.Call("Calculate", {"{}"}), FailedWith("Task"));
  EXPECT_THAT(player_.Call("Queue", {"{}"}), FailedWith("Task"));
  EXPECT_THAT(player_.Call("QueueBatch", {R"({"flops":"AsKd7c"})"}), FailedWith("value is null: key"));
  EXPECT_THAT(player_.Call("CalculateExternal", {"{}"}), FailedWith("0 <> 1: parsed.Length"));
  EXPECT_THAT(player_.Call("CalculateExternal", {R"({"externalConfig":"[1]"})"}), FailedWith("value is null"));
  EXPECT_THAT(player_.Poll().History, testing::Optional(testing::IsEmpty()));
}

TEST_F(BadArgumentsTest, AnUnknownEntryIsFalseOrNothingWithOrWithoutAnEngine) {
  const Guid id = Guid::New();
  const std::string input = R"({"guid":")" + id.ToString() + R"(","player":"IP"})";
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"Stop", "Cancel", "Delete"}) EXPECT_EQ(player_.Call(name, {id}), kFalse) << name;
    for (const char* name : {"GetSolverKey", "GetSolverStatic", "GetReport", "GetExploitabilityHistory"}) {
      EXPECT_EQ(player_.Call(name, {id}), kNothing) << name;
    }
    for (const char* name :
         {"EditStrategy", "GetStructureRanges", "GetBuckets", "GetAggregatedNodeInfo", "GetAggregatedRunoutsInfo"}) {
      EXPECT_EQ(player_.Call(name, {input}), kNothing) << name;
    }
    EXPECT_THAT(player_.Call("CalculateHistory", {id, 0}), FailedWith("was not found"));
    EXPECT_THAT(player_.Call("ApplyFolderSettings", {id, "{}"}), FailedWith("not found"));
  }
}

}  // namespace
}  // namespace quandrel::harness
