/*
 * Calls the library's exports through a host with wrong sessions, ill-formed values and unusable
 * inputs, and checks the status or error of the replies. The table kSignatures drives the first
 * three tests: a row's letters give ArgumentsFor one well-formed argument per parameter, and
 * CallWith swaps one of them for a bad value. The later tests spell out their calls, and two of
 * them end by polling the history to see what entries the refused calls left. The expected
 * statuses follow from the letters and their case, so a row must change with the order in which
 * its export reads its arguments.
 */
#include "domain/api/calculate_batch.h"
#include "domain/api/edit_strategy.h"
#include "domain/task/solver_external_task_dto.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

/// Every export with arguments, a letter to each: session, id, optional id, JSON, JSON that is only forwarded, text
/// (a mode is one), date, number. A capital is read before the session is resolved.
struct Signature {
  const char* Name;
  // The index of a letter is the position of its argument: "Ins" is an id at 0, a number at 1 and
  // the session at 2, with the id read before the session is resolved.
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
// This checks only the number of rows, 44. A wrong letter or case shows up when the tests run.
static_assert(std::size(kSignatures) == 47 - 3, "all but Ping, GetConfiguration and GetAllNetworksAsync");

/// A bad argument, and the kinds of parameter for which it is the library's to refuse.
struct BadValue {
  const char* Name;
  Argument Value;
  // Lower-case letters, as KindOf gives them. For a kind that is left out, the call must end with
  // 200 or 400: null is no error for an optional id, a date, a text or forwarded JSON.
  std::string_view RefusedFor;
};

// A high surrogate needs a low one after it, and '!' is none, so this has no UTF-8 form. As '!' is
// no hex digit, it also ends the escape.
const std::u16string kMalformed = u"\xD800!";

// Only the last row lists 't', since a text may hold anything that is well-formed UTF-16.
std::vector<BadValue> BadValues() {
  return {{"null", nullptr, "sij"},
          {"empty", "", "siojd"},
          {"garbage", "{\"a\x01': ♠", "siojfd"},
          {"JSON null", "null", "siojfd"},
          {"a list", "[1]", "siojfd"},
          {"deep nesting", std::string(1000, '['), "siojfd"},
          {"malformed UTF-16", kMalformed, "siojfdt"}};
}

// Sets the bit that tells ASCII lower case from upper: 'J' (0x4A) becomes 'j' (0x6A), and 'j'
// stays as it is.
char KindOf(char letter) { return static_cast<char>(letter | 0x20); }

/// Well-formed arguments that name nothing.
std::vector<Argument> ArgumentsFor(const Signature& signature, const Argument& session) {
  const std::map<char, Argument> values{{'s', session}, {'i', Guid::New()}, {'o', Guid::New()},  {'j', "{}"},
                                        {'f', "{}"},    {'t', "text"},      {'d', "2030-01-01"}, {'n', -1}};
  std::vector<Argument> arguments;
  // at() throws for a letter without a value above, so a new kind of parameter needs an entry in
  // the map.
  for (const char letter : signature.Letters) arguments.push_back(values.at(KindOf(letter)));
  return arguments;
}

class BadArgumentsTest : public HostTest {
 protected:
  Reply CallWith(const Signature& signature, const Argument& session, size_t position, const Argument& value) {
    std::vector<Argument> arguments = ArgumentsFor(signature, session);
    // At the position of the session, this replaces the session itself.
    arguments[position] = value;
    return host_.Call(signature.Name, arguments);
  }
};

TEST_F(BadArgumentsTest, NoSessionAndAnUnknownOneAreForbidden) {
  // The other arguments are well-formed, so those read before the session pass and the session
  // alone decides the reply.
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
      // The bad values are texts or null, which cannot stand in for a number.
      if (kind == 'n') continue;
      for (const BadValue& bad : BadValues()) {
        const Reply reply = CallWith(signature, session_, position, bad.Value);
        const bool refused = bad.RefusedFor.find(kind) != std::string_view::npos;
        // The || belongs to the last branch. With "empty", Start ("Ist") must give 500 at 0 and 1,
        // but 200 or 400 at 2, its mode.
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
      // At 's' the malformed text would replace the empty session that has to compete with it.
      if (letter == 'n' || letter == 's') continue;
      // Both errors are present, and the one read first wins: 500 for the capital in
      // CalculateHistory ("Ins"), 403 for the id of LoadFolder ("is"). The malformed text serves
      // here because it is refused for each kind that is left.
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

CompoundTaskKeyDto Targeting(const char* target) {
  // Kept as text, so that a case can send what is no usable number, such as "NaN%".
  CompoundTaskKeyDto key = SmallKey();
  key.TargetExploitability = target;
  return key;
}

LockEntryDto LockOfAces(std::vector<double> strategy) {
  return {.NodeId = "F", .Pockets = {{{"AA", PocketEntryDto{.Strategy = std::move(strategy)}}}}};
}

CompoundTaskKeyDto Locking(std::vector<double> strategy) {
  CompoundTaskKeyDto key = SmallKey();
  key.Locks = {{LockOfAces(std::move(strategy))}};
  return key;
}

TEST_F(BadArgumentsTest, WhatNoSolveCanUseIsRefusedAndNamed) {
  // A valid solve, which gives the EditStrategy case an entry to edit.
  const Guid entry = player_.Begin("Calculate", {SmallKey()});
  CompoundTaskKeyDto batch = Targeting("NaN%");
  // The flops of a batch come beside the key, so the key has none of its own.
  batch.Task->Flop.reset();
  const std::string external = ToJsonText(Targeting("-0"));
  // Starts with the closing quote, so a case puts the quoted target before it: "'-0" gives "'-0'
  // is not a finite positive number".
  const std::string not_positive = "' is not a finite positive number: TargetExploitability";
  // 5e-324 is the smallest positive double. It becomes 0 in single precision, so a strategy that
  // sums to it cannot be scaled there.
  const std::string unheld =
      ", which is neither 0 nor a positive number that single precision holds: pockets[AA].strategy";
  const struct {
    const char* Export;
    std::vector<Argument> Arguments;
    std::string Reason;
  } cases[] = {
      {"Calculate", {Targeting("NaN%")}, "'NaN%" + not_positive},
      {"Calculate", {Targeting("-0")}, "'-0" + not_positive},
      {"Calculate", {Targeting("inf")}, "'inf" + not_positive},
      {"Calculate", {Targeting("Infinity%")}, "'Infinity%" + not_positive},
      {"Calculate", {Targeting("1e-300%")}, "'1e-300%' is smaller than single precision holds: TargetExploitability"},
      {"Queue", {Targeting("-1%")}, "'-1%" + not_positive},
      {"QueueBatch", {CalculateBatchApi::Input{"AsKd7c", batch}}, "'NaN%" + not_positive},
      {"CalculateExternal", {SolverExternalTaskDto{external}}, "'-0" + not_positive},
      {"Calculate", {Locking({5e-324, 0})}, "the strategy sums to 5E-324" + unheld},
      {"EditStrategy", {EditStrategyApi::Input{entry, {{LockOfAces({5e-324, 0})}}}}, "sums to 5E-324" + unheld},
  };
  for (const auto& [name, arguments, reason] : cases) {
    EXPECT_THAT(player_.Call(name, arguments), FailedWith(reason)) << name << " " << reason;
  }
  // The one entry is the valid solve from the start: the refused calls added none.
  EXPECT_THAT(player_.Poll().History, testing::Optional(testing::SizeIs(1)));
}

TEST_F(BadArgumentsTest, AnUnknownEntryIsFalseOrNothingWithOrWithoutAnEngine) {
  const Guid id = Guid::New();
  // One input serves the five exports below that take JSON.
  const std::string input = R"({"guid":")" + id.ToString() + R"(","player":"IP"})";
  // The second round repeats the calls in the same process, so the answers must not depend on what
  // the first round left behind.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"Stop", "Cancel", "Delete"}) EXPECT_EQ(player_.Call(name, {id}), kFalse) << name;
    for (const char* name : {"GetSolverKey", "GetSolverStatic", "GetReport", "GetExploitabilityHistory"}) {
      EXPECT_EQ(player_.Call(name, {id}), kNothing) << name;
    }
    for (const char* name :
         {"EditStrategy", "GetStructureRanges", "GetBuckets", "GetAggregatedNodeInfo", "GetAggregatedRunoutsInfo"}) {
      EXPECT_EQ(player_.Call(name, {input}), kNothing) << name;
    }
    // These two report the unknown id as an error instead of answering false or nothing.
    EXPECT_THAT(player_.Call("CalculateHistory", {id, 0}), FailedWith("was not found"));
    EXPECT_THAT(player_.Call("ApplyFolderSettings", {id, "{}"}), FailedWith("not found"));
  }
}

}  // namespace
}  // namespace quandrel::harness
