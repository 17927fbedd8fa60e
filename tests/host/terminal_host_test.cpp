/*
 * Runs the built quandrel program as a process of its own, with the arguments a user would type,
 * and matches its exit code, output and error stream. The fixture writes key files into a
 * Workstation's folder, starts programs there and counts the solutions saved there. Tests either
 * run the host to its end, or hold it open as a Program, wait for a text in its output and then
 * signal it. Refusals are given as tables of arguments and the words expected back, so a change of
 * the host's wording must be made here too.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "domain/settings/settings.h"
#include "domain/task/compound_task_key_dto.h"
#include "harness/export_list.h"
#include "host/workstation.h"
#include "service/sample_hands.h"
#include "source_folder.h"
#include "support/spots.h"
#include "utilities/function_ref.h"

namespace quandrel::harness {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::Not;
using Program = Workstation::Program;

/// What `--json` prints.
struct Result {
  // One player's part of a result. The description names the members for code that walks described
  // members, which can reach none that is left out of it, so a new member goes into both lists.
  // The length of Frequencies depends on the node: the test of F:500b expects three for IP there.
  struct Row {
    double Ev = 0, Equity = 0, Combos = 0;
    std::vector<double> Frequencies;
    BOOST_DESCRIBE_CLASS(Row, (), (Ev, Equity, Combos, Frequencies), (), ())
  };

  // NodeId is the node shown, which can lie further on than the one asked for: a request for F:c:c
  // with a turn card comes back as F:c:c:T. FromDisk tells a solution read back from one solved
  // now, and so differs between two otherwise equal results.
  std::string Id, NodeId, Board, ToAct;
  bool FromDisk = false;
  double ExploitabilityRelative = 0;
  Row Oop, Ip;
  BOOST_DESCRIBE_CLASS(Result, (), (Id, NodeId, Board, ToAct, FromDisk, ExploitabilityRelative, Oop, Ip), (), ())
};

// Outcome is taken apart in the order exit code, output, errors. The empty third field makes this
// the strict form of success: a run that prints what it should and also warns does not match, so
// tests that expect a warning spell out FieldsAre themselves.
auto Printed(testing::Matcher<std::string> output) { return FieldsAre(0, output, ""); }

/// A failure is one line, after any warnings.
auto FailedWith(const std::string& reason, int exit_code = 1) {
  // MatchesRegex must cover the whole error stream, so the last line has to begin with quandrel
  // and end in a line break, with nothing but warning lines before it. The output is left open.
  // The reason is a plain substring, so one that ends in a line break also pins the end of its
  // line, and one that begins with the program's name pins the start.
  return FieldsAre(exit_code, testing::_,
                   AllOf(testing::MatchesRegex("(quandrel: warning: [^\n]*\n)*quandrel[^\n]*\n"), HasSubstr(reason)));
}

// GoogleTest builds a new fixture for each test, so keys_ starts at 0 and the station is new too.
// Tests that count SavedSolutions() depend on that: they expect 1 after one solve. spot_ is const
// because keys are made from it again and again, and its Expected values are what a solve is held
// to.
class TerminalHost : public testing::Test {
 protected:
  /// The file of a spot with a dozen pockets each on As9s4h, after `change`.
  std::string Key(FunctionRef<void(CompoundTaskKeyDto&)> change = [](CompoundTaskKeyDto&) {}) {
    // The key is parsed afresh from spot_ on each call, so a change made for one file cannot reach
    // the next. The counter gives key1.json, key2.json and so on. Two calls without a change give
    // two files of equal content, which is how the first test shows that a saved solution is not
    // tied to the name of the key's file.
    auto key = FromJson<CompoundTaskKeyDto>(spot_.Key);
    change(key);
    return station_.Write("key" + std::to_string(++keys_) + ".json", key.ToString());
  }

  /// The host warns that its target may never be reached.
  std::string EndlessKey() {
    // Such a solve goes on until the test signals it, which holds a host in the middle of its
    // work. The refusal tests use it in another way: a host that solved before it looked at the
    // node and cards asked for would not come back.
    return Key([](auto& key) { key.TargetExploitability = "0.0000001%"; });
  }

  Outcome Quandrel(std::vector<std::string> arguments) const { return station_.RunQuandrel(std::move(arguments)); }

  Result QuandrelJson(std::vector<std::string> arguments) const {
    arguments.push_back("--json");
    // The run is checked before its output is read, so a failure reports the exit code and the
    // error text and not just unreadable JSON. A warning counts as a failure here, since Printed
    // wants an empty error stream.
    const Outcome outcome = Quandrel(arguments);
    EXPECT_THAT(outcome, Printed(testing::_));
    return FromJsonText<Result>(outcome.Output).value();
  }

  /// The file of an example's key with these changes, each a member's path and its value, or null to take it away.
  std::string ExampleFile(const std::string& example,
                          const std::vector<std::pair<std::string, boost::json::value>>& changes);

  const Spot spot_ = ReferenceSpot("suits-weighted-apart");
  Workstation station_;
  int keys_ = 0;
};

// Solves once, gets the answer back in later processes and then deletes it. The solution must lie
// near the spot's known values, be saved as one file and come back as the same result.
TEST_F(TerminalHost, SolvesAReferenceSpotAndThenAnswersFromDisk) {
  const Result first = QuandrelJson({"solve", Key()});
  EXPECT_FALSE(first.FromDisk);
  EXPECT_LE(first.ExploitabilityRelative, 0.004);
  // The EVs get a margin of 0.5, since a solve stops at a target short of exact play. Equity at
  // the root follows from the two ranges and the cards and not from the strategies, so it is held
  // to 1e-5.
  EXPECT_NEAR(first.Oop.Ev, spot_.Expected.OopEv, 0.5);
  EXPECT_NEAR(first.Ip.Ev, spot_.Expected.IpEv, 0.5);
  EXPECT_NEAR(first.Oop.Equity, spot_.Expected.OopEquity, 1e-5);
  EXPECT_EQ(station_.SavedSolutions(), 1);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(station_.Folder())) {
    if (entry.path().extension() != ".slv") continue;
    // This asks for equality, not for two bits to be set: a .slv file that the group or others can
    // read fails as well as one that its owner cannot write.
    EXPECT_EQ(entry.status().permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_FALSE(station_.IsServiceListening());

  Result second = QuandrelJson({"solve", Key()});
  // exchange reads the flag and sets it to false in one step, so that the comparison of whole
  // results below can ask for equal text. Left at true, it would make the second result differ
  // from the first by that alone.
  EXPECT_TRUE(std::exchange(second.FromDisk, false));
  EXPECT_EQ(ToJsonText(second), ToJsonText(first));
  // The id that the calls take.
  EXPECT_THAT(Quandrel({"solve", Key()}), Printed(ContainsRegex(" MB\nEntry   " + first.Id + "\n\nNode ")));

  EXPECT_THAT(
      Quandrel({"call", "GetReport", first.Id}),
      FieldsAre(0, HasSubstr("Status: "),
                HasSubstr("quandrel: warning: entry " + first.Id + " lies on disk and is not open in this process")));
  // The count drops from 1 to 0, so Delete takes the solution off the disk too, though the entry
  // was not open in the process that deletes it.
  EXPECT_THAT(Quandrel({"call", "Delete", first.Id}), Printed("true\n"));
  EXPECT_EQ(station_.SavedSolutions(), 0);
}

TEST_F(TerminalHost, PrintsTheRangesAsUnderstoodAndDrawsEachHandInItsCell) {
  // The locks cover OOP's range as far as it is read, so each of these hands has a known strategy
  // and the drawing can be checked cell by cell. The preflop bet of 500 from each player makes a
  // pot of 1000 and leaves 500 of the 1000 behind; a 25% bet is then 250.
  const std::string file = station_.Write("locked.json", R"({
    "task": {"flop": "As9s4h", "stacks": 1000, "preflopBet": 500, "rules": [{"state": "Bet", "actions": ["25%"]}],
             "oopRange": "KK,AA,AKo,T9s,7h6h,50:55-33,aks,QQ", "ipRange": "JJ,KQs"},
    "locks": [{"nodeId": "F", "pockets": {"KK+,55-33": {"strategy": [1, 0]}, "AKo,7h6h": {"strategy": [0, 1]},
                                          "T9s": {"strategy": [0.6, 0.4]}}}],
    "targetExploitability": "5%"})");
  const Outcome outcome = Quandrel({"solve", file});
  // The captured output must hold no escape character, so the drawing has to do without colour
  // codes. The lower-case aks ends the reading of OOP's range: the combos counted below include
  // neither it nor the QQ after it.
  ASSERT_THAT(outcome, FieldsAre(0, Not(HasSubstr("\x1b")),
                                 "quandrel: warning: OOP's range stops before \"aks\", which is no range item, so the "
                                 "library reads neither it nor the item after it\n"));
  // OOP's 29.5 combos, with the As, 9s and 4h gone: KK 6, AA 3, AKo 9, T9s 3, 7h6h 1, and at half
  // weight 55 3, 44 1.5 and 33 3. IP has 6 of JJ and 4 of KQs. A cell is five blocks wide, so T9s,
  // which bets 0.4 of the time, shows two full blocks and three light ones.
  for (const char* text : {
           "Flop    As 9s 4h   pot 1000, 500 behind\n",
           "OOP     29.5 combos: KK+ T9s AKo 7h6h 50:55-33\n",
           "IP      10 combos: JJ KQs\n",
           "Node    F   OOP to act, locked, pot 1000\n",
           "\nA ░░░░░   ·     · ",
           "\nK █████ ░░░░░   · ",
           "\nT   ·     ·     ·     ·     ·   ██░░░   · ",
       }) {
    EXPECT_THAT(outcome.Output, HasSubstr(text));
  }
  // The bets are 9 combos of AKo, 1 of 7h6h and 0.4 of the 3 of T9s, together 11.2 of 29.5 or
  // about 38%, which fits the pattern's 3, any character, a point and one more.
  EXPECT_THAT(outcome.Output, ContainsRegex("bet 250 \\(25%\\) +3.\\..% [^F]*F:250b\n"));
}

TEST_F(TerminalHost, ShowsAnyNodeWithItsChildren) {
  const std::string key = Key();
  const Result root = QuandrelJson({"show", key});
  // F:500b is IP's decision after a bet of 500. OOP is left with the part of the range that bets,
  // so the combos drop below the root's, while IP, who has not acted yet, still holds the same
  // number as at the root.
  const Result facing = QuandrelJson({"show", key, "--node", "F:500b"});
  EXPECT_EQ(facing.ToAct, "IP");
  EXPECT_EQ(facing.Ip.Frequencies.size(), 3);
  EXPECT_LT(facing.Oop.Combos, root.Oop.Combos);
  EXPECT_EQ(facing.Ip.Combos, root.Ip.Combos);

  // F:c:c ends the flop betting, so the host goes on to F:c:c:T with the first of the two cards.
  // The 3d would be the river and is not dealt: the board stops at four cards.
  const Result dealt = QuandrelJson({"show", key, "--node", "F:c:c", "--runouts", "2s3d"});
  EXPECT_EQ(dealt.NodeId, "F:c:c:T");
  EXPECT_EQ(dealt.Board, "As9s4h2s");

  // This path runs to the river and uses both cards. The host tells it in words, with each card
  // placed before the actions of the street that it opens, and lists the children below it by
  // their codes.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:c:500b:c:T:c:c:R:c", "--runouts", "2s3d"}),
              Printed(AllOf(HasSubstr("As 9s 4h  check, bet 500, call  2s  check, check  3d  check\n"),
                            HasSubstr(" F:c:500b:c:T:c:c:R:c:1000b\n"))));
  // Without --runouts the host picks no card of its own; it names the node where the tree goes on.
  // After a fold there is no decision left to show, and the host says so as a normal answer with
  // exit code 0.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:c:c"}), Printed(HasSubstr("Next    F:c:c:T\n")));
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:500b:f"}), Printed(HasSubstr("the hand is over")));
}

TEST_F(TerminalHost, ShowsLiveProgressOnATerminalUntilCtrlC) {
  // Given a terminal to write to, the host draws suits as signs and shows its progress after a
  // carriage return, which takes the cursor back to the start of the line so that the next text
  // overwrites it.
  Program host(station_, {station_.Quandrel(), "solve", EndlessKey()}, Workstation::Screen::Terminal);
  EXPECT_THAT(host.AwaitOutput("(target 0.0000001%)"),
              AllOf(HasSubstr("A♠"), ContainsRegex("\r[^\n]*iteration [0-9]+")));
  // The solver measures itself only now and then, and the line says after which iteration.
  const std::string measured = host.AwaitOutput(" as of iteration ");
  // The text is kept in a variable because the smatch holds iterators into it; matched against a
  // temporary, the numbers would point at text already freed. The ASSERT below guards the reads of
  // both groups.
  std::smatch numbers;
  ASSERT_TRUE(std::regex_search(measured, numbers,
                                std::regex("iteration ([0-9]+), exploitability [^ ]+ as of iteration ([0-9]+) ")));
  // Strictly less, since the measurement shown has to be older than the iteration that the same
  // line reports. Equal numbers would not show that the line tells the two apart.
  EXPECT_LT(std::stoi(numbers[2]), std::stoi(numbers[1]));
  // 130 is 128 plus the number of SIGINT, 2, the usual exit code of a program that Ctrl-C ended.
  // The solve is dropped unsaved, and the service no longer listens once the host has ended.
  EXPECT_THAT(host.Finish(SIGINT), FailedWith("Cancelled", 130));
  EXPECT_EQ(station_.SavedSolutions(), 0);
  EXPECT_FALSE(station_.IsServiceListening());
}

TEST_F(TerminalHost, TakesItsServiceAlongWhenKilled) {
  Program host(station_, {station_.Quandrel(), "solve", EndlessKey()});
  host.AwaitOutput("Tree");
  EXPECT_TRUE(station_.IsServiceListening());
  // SIGKILL cannot be caught, so the host has no chance to stop its service. The check right after
  // it expects nothing to listen any more, so the service must end promptly by some means that
  // needs no help from the host. The wait for Tree and the check before the kill make sure that it
  // was up.
  host.Finish(SIGKILL);
  EXPECT_FALSE(station_.IsServiceListening());
}

TEST_F(TerminalHost, LeavesEveryRecordThatItMadeOrBroughtBackKeptWhenItEnds) {
  // With the service that the host starts, which ends with it, and is started here again to be asked.
  const auto kept = [&] {
    // Reads the records from a service on the same port, without a host between. The ready line
    // holds the sessions as a JSON list; what follows its last opening bracket and quote is the
    // first of them, 36 characters long, as a GUID with hyphens is. The service is stopped again
    // before the ids are returned, since the next host starts one of its own on that port.
    Program service(station_, {station_.Service(), "--port", station_.Port()});
    const std::string ready = service.AwaitOutput("\n");
    std::vector<std::string> ids = station_.KeptRecords(ready.substr(ready.rfind("[\"") + 2, 36));
    EXPECT_EQ(service.Finish(SIGTERM).ExitCode, 0);
    std::ranges::sort(ids);
    return ids;
  };
  // Asks through a host instead, which starts its service as for any other command. Both helpers
  // sort the ids, so the comparisons hold whatever order the records come in.
  const auto listed = [&] {
    const Outcome outcome = Quandrel({"call", "GetHistory"});
    EXPECT_THAT(outcome, Printed(testing::_));
    const boost::json::value history = boost::json::parse(outcome.Output);
    std::vector<std::string> ids;
    for (const boost::json::value& entry : history.at("history").as_array()) {
      ids.emplace_back(entry.at("id").as_string());
    }
    std::ranges::sort(ids);
    return ids;
  };
  std::vector<std::string> solved;
  // Three flops make three different keys and so three entries, each solved by a host that ends
  // right after. An id that a host printed but had not handed to the service by its end would be
  // absent from kept().
  for (const char* flop : {"Kd8s3s", "7h6h2c", "QcJd5s"}) {
    solved.push_back(QuandrelJson({"solve", Key([&](auto& key) { key.Task->Flop = flop; })}).Id);
  }
  std::ranges::sort(solved);
  EXPECT_EQ(kept(), solved);

  // A new database beside the saved solutions, whose records the next host brings back from them.
  std::filesystem::remove_all(station_.ServiceData());
  const std::vector<std::string> brought_back = listed();
  // Just the number is held to the first solves; the ids are compared with what the service keeps
  // and with the next listing. That last comparison would fail if a later host brought the same
  // solutions back a second time.
  EXPECT_EQ(brought_back.size(), solved.size());
  EXPECT_EQ(kept(), brought_back);
  EXPECT_EQ(listed(), brought_back);
}

TEST_F(TerminalHost, WaitsForNoRecordsOnceItsServiceHasEnded) {
  // The service is started first and waited for, so that the host finds it and does not start its
  // own; the warning below says found.
  Program service(station_, {station_.Service(), "--port", station_.Port()});
  service.AwaitOutput("\n");
  Program solving(station_, {station_.Quandrel(), "solve", EndlessKey()});
  solving.AwaitOutput("Tree");
  service.Finish(SIGKILL);
  // With the service gone, a host that waited here for its records to be kept could wait for good.
  // It must end on Ctrl-C all the same, with the exit code of a cancelled solve, and say that it
  // does not know whether the records are kept.
  const Outcome cancelled = solving.Finish(SIGINT);
  EXPECT_THAT(cancelled, FailedWith("Cancelled", 130));
  EXPECT_THAT(cancelled.Errors, HasSubstr("quandrel: warning: it is not known whether this process's records are "
                                          "kept: The service that this host found at http://127.0.0.1:" +
                                          station_.Port()));
}

TEST_F(TerminalHost, SharesAServiceThatAlreadyRuns) {
  Program service(station_,
                  {station_.Service(), "--port", station_.Port(), "--user", "local@localhost", "--user", "b@c"});
  const std::string ready = service.AwaitOutput("\n");
  // The text after the last comma and quote is the last session of the list, that of the second
  // --user. It belongs to another user, who must not see below what the first one stores.
  const std::string other_session = ready.substr(ready.rfind(",\"") + 2, 36);
  // This solve runs on in the background, so the calls below share the service with another host
  // that is at work and do not merely find it idle.
  Program solving(station_, {station_.Quandrel(), "solve", EndlessKey()});
  solving.AwaitOutput("Tree");

  // The name né takes a letter outside ASCII from the command line to the service and back, and
  // [1,-2] must return as the same text. A function without content leaves the output empty, so
  // whatever reads the output gets nothing; the word that it is done goes to the error stream.
  EXPECT_THAT(Quandrel({"call", "UpsertUserContent", "né", "note", "[1,-2]"}),
              FieldsAre(0, "", "quandrel: UpsertUserContent is done; it answers no content\n"));
  EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}), Printed(AllOf(HasSubstr("né"), HasSubstr("[1,-2]"))));
  EXPECT_THAT(Quandrel({"--session", other_session, "call", "GetAllUserContents"}), Printed("[]\n"));
  // The hosts of the calls above have ended by now. A host that found the service running must
  // leave it running.
  EXPECT_TRUE(station_.IsServiceListening());
}

TEST_F(TerminalHost, CallsOnEntriesAsASolveWouldAndShowsNoSession) {
  // One service outlives the processes of all the calls in this test. Its printed session is kept
  // here, both to be given back in other forms and to be looked for in the outputs.
  Program service(station_, {station_.Service(), "--port", station_.Port()});
  const std::string ready = service.AwaitOutput("\n");
  const std::string session = ready.substr(ready.rfind("[\"") + 2, 36);

  // A solve that a call starts would end, unfinished, with the call's process.
  const Outcome started = Quandrel({"call", "Calculate", FromJson<CompoundTaskKeyDto>(spot_.Key).ToString()});
  // ASSERT, since the id is read out of this output and much of what follows is about that entry.
  // The solution counted below is saved by the time that the call ends, so the call waited for its
  // solve.
  ASSERT_THAT(started, Printed(HasSubstr("\"historyRecord\"")));
  const std::string id(boost::json::parse(started.Output).at("historyRecord").at("id").as_string());
  EXPECT_EQ(station_.SavedSolutions(), 1);
  // show gets a key file and no id, and still lands on the entry that the call made, so both must
  // take the same key for the same entry.
  const Result shown = QuandrelJson({"show", Key()});
  EXPECT_EQ(shown.Id, id);
  EXPECT_TRUE(shown.FromDisk);

  // Each call is a process of its own, in which an entry stays on disk until something opens it.
  const Outcome node = Quandrel({"call", "GetAggregatedNodeInfo", fmt::format(R"({{"guid":"{}","nodeId":"F"}})", id)});
  ASSERT_THAT(node, Printed(HasSubstr("\"aggregated\"")));
  // OOP's part is expected second in the list, and the next line checks that before its numbers
  // are used. The raw call and show's JSON read the same solution in two ways, so the EVs must
  // agree.
  const boost::json::value oop = boost::json::parse(node.Output).at("content").at(1);
  EXPECT_EQ(oop.at("player"), "OOP");
  EXPECT_NEAR(oop.at("aggregated").at("ev").to_number<double>(), shown.Oop.Ev, 1e-5);
  EXPECT_THAT(Quandrel({"call", "GetExploitabilityHistory", id}),
              FieldsAre(0, HasSubstr("{\"records\":[]"), HasSubstr("opened from disk")));
  // A call that waits for the entry to open shows it as it ended, not as it was when the call answered.
  const auto status_of = [](const Outcome& called) {
    // Takes the status from the record inside the answer and not from the history, so it tests
    // what the call itself reported.
    return boost::json::parse(called.Output).at("historyRecord").at("historyStatus");
  };
  const Outcome reopened = Quandrel({"call", "CalculateHistory", id, "0"});
  ASSERT_THAT(reopened, Printed(HasSubstr("\"nodes\"")));
  EXPECT_EQ(status_of(reopened), "Finished");

  // An edit opens its source as the readers do, and is solved as a new entry of the history.
  const Outcome edited = Quandrel(
      {"call", "EditStrategy",
       fmt::format(R"({{"guid":"{}","locks":[{{"nodeId":"F","pockets":{{"AcKc":{{"strategy":[0,1]}}}}}}]}})", id)});
  ASSERT_THAT(edited, Printed(HasSubstr(fmt::format("\"parentId\":\"{}\"", id))));
  const std::string edit(boost::json::parse(edited.Output).at("historyRecord").at("id").as_string());
  EXPECT_EQ(status_of(edited), "Finished");
  // The history must give the edit its parent and the status that the answer above gave. Two
  // solutions are then saved, the source and the edit: an edit does not replace what it was made
  // from.
  EXPECT_THAT(Quandrel({"call", "GetHistory"}),
              Printed(HasSubstr(fmt::format(R"("id":"{}","parentId":"{}","clientStatus":"Finished")", edit, id))));
  EXPECT_EQ(station_.SavedSolutions(), 2);

  // The session is the user's only credential, in whatever form and letter case the user gives it.
  std::string upper = session;
  // The character is taken as unsigned char because toupper is defined for those values and EOF,
  // and a plain char may be negative. The session as printed, in capitals and without hyphens are
  // the three texts that no report below may contain.
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  std::string bare = session;
  std::erase(bare, '-');
  for (const std::vector<std::string>& call : {std::vector<std::string>{"call", "GetReport", id},
                                               {"--session", upper, "call", "GetReport", id},
                                               {"--session", bare, "call", "GetReport", id},
                                               {"--session", "{" + session + "}", "call", "GetReport", id},
                                               {"--session", " " + session, "call", "GetReport", id},
                                               {"--session", "(" + session + ")", "call", "GetReport", id},
                                               // The library reads an entry's id in the same forms.
                                               {"call", "GetReport", "{" + id + "}"}}) {
    SCOPED_TRACE(call.size() > 1 ? call[1] : "");
    // All three writings are looked for, whichever was given: a host that hid just the text as
    // typed could still print the session in another form. The note in its place must be there, so
    // a report without the line fails too.
    EXPECT_THAT(Quandrel(call), FieldsAre(0,
                                          AllOf(HasSubstr("\nSession: (session not shown)\n"), Not(HasSubstr("IdUser")),
                                                Not(HasSubstr(session)), Not(HasSubstr(upper)), Not(HasSubstr(bare))),
                                          HasSubstr("is not open in this process")));
  }

  // The library alone decides which forms of a session it reads.
  EXPECT_THAT(Quandrel({"--session", "{" + bare + "}", "call", "GetReport", id}),
              FailedWith("The session given with --session or QUANDREL_SESSION is none that the library reads"));

  // An entry that is not in the history, or that has no solution, is named with the reason.
  const auto other_entry = [&] {
    const boost::json::value history = boost::json::parse(Quandrel({"call", "GetHistory"}).Output);
    for (const boost::json::value& entry : history.at("history").as_array()) {
      if (entry.at("id").as_string() != id) return std::string(entry.at("id").as_string());
    }
    return std::string();
  };
  Program solving(station_, {station_.Quandrel(), "solve", EndlessKey()});
  solving.AwaitOutput("Tree");
  // The host sends the entry to the service on a flow of its own.
  std::string abandoned;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (abandoned = other_entry(); abandoned.empty() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Each try starts a host, so they come apart.
    abandoned = other_entry();
  }
  ASSERT_FALSE(abandoned.empty()) << "the solve's entry never reached the history";
  solving.Finish(SIGKILL);
  const std::string unknown = Guid::New().ToString();
  EXPECT_THAT(Quandrel({"call", "GetAggregatedNodeInfo", fmt::format(R"({{"guid":"{}"}})", abandoned)}),
              FailedWith(fmt::format("Entry {} has no solution to open: none is saved, and no solve of it runs in "
                                     "this process",
                                     abandoned)));
  // A new GUID is well formed but belongs to no entry, so what is at fault is the entry and not
  // the form of the id. The four functions must give the same reason, whether the id is the
  // argument itself or a member of a request.
  for (const std::vector<std::string>& call :
       {std::vector<std::string>{"call", "GetExploitabilityHistory", unknown},
        {"call", "GetReport", unknown},
        {"call", "GetSolverKey", unknown},
        {"call", "EditStrategy", fmt::format(R"({{"guid":"{}","locks":[]}})", unknown)}}) {
    EXPECT_THAT(Quandrel(call), FailedWith("The session's history has no entry " + unknown));
  }
}

// The calls differ in what they take: nothing, an object in JSON, true or false, a whole number.
// Each comes as one argument of the command line, which the host has to turn into what the
// function wants.
TEST_F(TerminalHost, CallsExportsWithEachKindOfArgument) {
  EXPECT_THAT(Quandrel({"call", "Ping"}), Printed("Ok\n"));
  // The board's 4, 3 and 2 with OOP's 6h5h make a straight up to the six, which beats IP's pair of
  // kings.
  EXPECT_THAT(Quandrel({"call", "EvaluateOutcome", R"({"community":"As9s4h2c3d","handIp":"KcKd","handOop":"5h6h"})"}),
              Printed("OOP\n"));
  EXPECT_THAT(Quandrel({"call", "SetPerformanceMode", "true"}), Printed("true\n"));
  EXPECT_THAT(Quandrel({"call", "DeleteBlind", "7"}),
              FieldsAre(0, "", "quandrel: DeleteBlind is done; it answers no content\n"));
  EXPECT_THAT(Quandrel({"call", "Poll"}), Printed(HasSubstr("activeSolvers")));

  const std::string help = Quandrel({"call", "--help"}).Output;
// QUANDREL_EXPORTS applies this macro to the names in its list, so a function added there is
// looked for in the help without a change here. The space or line break after the name keeps
// Calculate from being found in CalculateBatch.
#define EXPECT_LISTED(name) EXPECT_THAT(help, ContainsRegex("\n  " #name "[ \n]"));
  QUANDREL_EXPORTS(EXPECT_LISTED)
}

TEST_F(TerminalHost, GivesTheReasonOfAFailureOnOneLine) {
  // Makes two rules, one for flop bets and one without a state or phase, so that a bad size can
  // stand behind a good one and must still be found. The captures are plain pointers, which is
  // enough because the callers pass string literals.
  const auto bets = [](const char* flop_bet, const char* other_bet) {
    return [=](CompoundTaskKeyDto& key) {
      key.Task->Rules = FromJsonText<NullableList<RaiseRuleDto>::value_type>(
          std::string(R"([{"state":"Bet","phase":"Flop","actions":[")") + flop_bet + R"("]},{"actions":[")" +
          other_bet + R"("]}])");
    };
  };
  // The files are written while the table is built, before the first run. Each reason is a part of
  // the error text that names the value at fault, and sometimes the way out: a path with a bet of
  // 7 gets the children that F:c does have. The show cases with an endless key must be refused
  // without waiting for its solve, which would not reach the target.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"solve", "missing.json"}, "Cannot read missing.json"},
      {{"solve", station_.Write("cut.json", R"({"task": {)")}, "Invalid JSON"},
      {{"solve", station_.Write("typo.json", R"({"task": {"flop": "Qh9h4c", "stacks": 100, "deadPot": "x"}})")},
       "\"deadPot\", x, is not a number"},
      {{"solve", station_.Write("note.txt", "Dear diary")}, "holds no hand"},
      {{"solve", station_.Write("two.txt", kCashHand + "\n\n" + kHeadsUpHand)},
       "two.txt has 2 hands to solve, not one"},
      {{"solve", Key([](auto& key) { key.TargetExploitability.reset(); })}, "needs a target"},
      {{"solve", Key([](auto& key) { key.Task->OOPRange = "AsKs"; })}, ": OOP's range has no hand"},
      {{"solve", Key([](auto& key) { key.Task->Control = {3}; })}, "did not finish: 3 not allowed"},
      {{"solve", Key(bets("50%", "huge"))}, "\"huge\" is no bet size"},
      {{"solve", Key(bets("Auto1", "huge"))}, "\"huge\" is no bet size"},
      {{"show", EndlessKey(), "--node", "F:c:7b:c"}, "F:c leads to F:c:c, F:c:500b"},
      {{"show", EndlessKey(), "--node", "F:c:c:T"}, "needs the turn card"},
      {{"show", EndlessKey(), "--node", "F:c:c:T", "--runouts", "9s"}, "9s is already on the board"},
      {{"show", EndlessKey(), "--node", "F:c:c:T:c:c:R", "--runouts", "2s2s"}, "--runouts 2s2s has 2s twice"},
      {{"show", EndlessKey(), "--node", "F:c:c:T", "--runouts", "kh"},
       "--runouts \"kh\" has \"kh\", which is no card: write \"Kh\""},
      {{"call", "Fold"}, "no function Fold"},
      {{"call", "Ping", "Pong"}, "Too many arguments"},
      {{"call", "DeleteBlind", "7x"}, "whole number"},
      {{"--session", Guid::New().ToString(), "call", "Poll"}, "Invalid session (QD04)"},
  };
  for (const auto& [arguments, reason] : cases) {
    const Outcome outcome = Quandrel(arguments);
    EXPECT_THAT(outcome, FailedWith(reason));
    // The library sends no record of a key without a target, nor of a solve that failed on its own fault.
    EXPECT_THAT(outcome.Errors, Not(HasSubstr("records"))) << arguments.back();
  }
  // A solve without its file is a wrong command line and ends with 2, which tells it from the
  // refusals above, whose exit code is 1.
  EXPECT_THAT(Quandrel({"solve"}), FailedWith("--help", 2));
  EXPECT_EQ(station_.SavedSolutions(), 0);
}

TEST_F(TerminalHost, TellsConditionsPathsAndCallsInAPlayersWords) {
  // The example is read anew for each change, so a file differs from the example by its own change
  // and a reason cannot come from an earlier one.
  const auto bubble = [&](const std::string& name, FunctionRef<void(boost::json::object&)> change) {
    std::ifstream example(QUANDREL_SOURCE_FOLDER "/examples/tournament_bubble.json");
    boost::json::value key = boost::json::parse(std::string(std::istreambuf_iterator<char>(example), {}));
    change(key.as_object());
    return station_.Write(name + ".json", boost::json::serialize(key));
  };
  // The return type has to be written out: without the reference, the lambda would give back a
  // copy, and a change made to it would be lost. as_object throws where the member is no object,
  // so a wrong step ends the test instead of editing nothing.
  const auto task = [](boost::json::object& key) -> boost::json::object& { return key["task"].as_object(); };
  const auto payouts = [&](boost::json::object& key) -> boost::json::object& {
    return task(key)["payouts"].as_object();
  };
  // Each reason is paired with the change that brings it on. The changes run in the loop below and
  // hold task and payouts by reference, which is right while all of them live in this test. One
  // needs two steps: knockoutsPlacesFrom is refused for lack of its partner once a knockout is
  // there, while without a knockout it may not be given at all.
  const std::vector<std::pair<std::string, std::function<void(boost::json::object&)>>> refused{
      {R"(the task has both "payouts" and "rake", which do not go together)",
       [&](auto& key) { task(key)["rake"] = boost::json::parse(R"({"amount": 0.05})"); }},
      {R"(with "payouts", the task must say "betsRounding": true, where it leaves it out)",
       [&](auto& key) { task(key).erase("betsRounding"); }},
      {R"(with "payouts", the task must say "betsRounding": true, where it has false)",
       [&](auto& key) { task(key)["betsRounding"] = false; }},
      {R"("payouts" gives "knockoutsPlacesFrom" without "knockoutsPlacesTo": give both or neither)",
       [&](auto& key) { payouts(key)["knockout"] = 50, payouts(key)["knockoutsPlacesFrom"] = 2; }},
      {R"("payouts"."knockoutsPlacesFrom" may not be given here: it is only for a "knockout")",
       [&](auto& key) { payouts(key)["knockoutsPlacesFrom"] = 2; }},
      {R"("payouts"."knockoutsModel", Proportional, may not be given here: it is only for a "knockout")",
       [&](auto& key) { payouts(key)["knockoutsModel"] = "Proportional"; }},
      {R"("payouts"."positions"."oop", 7, is above 3)",
       [&](auto& key) { payouts(key)["positions"].as_object()["oop"] = 7; }},
      {R"("payouts" gives no prize: give its "places")", [&](auto& key) { payouts(key).erase("places"); }},
      {R"("payouts" gives no prize: give its "places")", [&](auto& key) { payouts(key)["places"] = "500*0"; }},
      {R"("payouts"."knockout", -5, is not above 0)", [&](auto& key) { payouts(key)["knockout"] = -5; }},
      {R"("payouts"."positions" gives IP and OOP the same seat, 1)",
       [&](auto& key) { payouts(key)["positions"].as_object()["oop"] = 1; }},
      {R"("payouts"."betsOnTheTable" at OOP's seat, 400, is not 500, the "preflopBet" that each player made)",
       [&](auto& key) {
         // Seats count from 0. IP sits at 1, where 500 is right, and OOP at 3, so the 400 is the
         // number refused. The 100 at seat 2 belongs to neither of the two and is not what the
         // reason names.
         payouts(key)["betsOnTheTable"] = {0, 500, 100, 400};
       }},
      {R"("payouts"."betsOnTheTable" has 3 numbers, where "stacksOnTheTable" has 4)",
       [&](auto& key) {
         // One number short: the list must be as long as the four stacks, so seats that are out of
         // the hand need a number too.
         payouts(key)["betsOnTheTable"] = {0, 500, 100};
       }},
      {R"(a rule's "actions" must be a list in [ ], such as ["33%", "75%"])",
       [&](auto& key) { task(key)["rules"].as_array()[0].as_object()["actions"] = "33%, 75%"; }},
      {R"(task.rules #2: "Auto" sizes only flop bets)",
       [&](auto& key) { task(key)["rules"].as_array()[1].as_object()["actions"] = {"Auto"}; }},
      {R"(a lock's "pockets" gives "OverPair" the value [0,1], where an object is wanted)",
       [&](auto& key) { key["locks"] = boost::json::parse(R"([{"nodeId": "F", "pockets": {"OverPair": [0, 1]}}])"); }},
      {R"(: "locks" must be a list in [ ])", [&](auto& key) { key["locks"] = 5; }},
      {R"(Invalid request: a modification has no "nodeId" (QD3000))",
       [&](auto& key) {
         task(key)["modifications"] = boost::json::parse(R"([{"action": "50%", "operation": "Add"}])");
       }},
      {R"(Invalid request: a lock's "nodeId": the tree has no node Q: write a node's code, such as "F:c", as )"
       R"(quandrel show lists them with its actions (QD3000))",
       [&](auto& key) {
         key["locks"] = boost::json::parse(R"([{"nodeId": "Q", "pockets": {"AA": {"strategy": [0, 1]}}}])");
       }},
      {R"(: the lock at F, "runouts": "5" names no runout: write cards such as Kh, Kh|2c or ?|2c)"
       "\n",
       [&](auto& key) { key["locks"] = boost::json::parse(R"([{"nodeId": "F", "runouts": "5", "pockets": {}}])"); }},
      {R"(: each item of "locks" must be an object in { })", [&](auto& key) { key["locks"] = {5}; }},
      {R"(: each item of "rules" must be an object in { })", [&](auto& key) { task(key)["rules"].as_array()[0] = 5; }},
      {R"(: "deadPot" must be a number, a text, true or false)", [&](auto& key) { task(key)["deadPot"] = {100}; }},
      {R"(: "payouts"."places" must be a number, a text, true or false, such as "500;300;200")",
       [&](auto& key) {
         payouts(key)["places"] = {500, 300, 200};
       }},
      {R"(: each item of "stacksArray" must be a number, a text, true or false)",
       [&](auto& key) {
         // The inner braces make the first item an array, [9000], and leave the second a plain
         // number. The check has to look at the items, since the list itself has the right form.
         task(key)["stacksArray"] = {{9000}, 3000};
       }},
      {R"(: "task" must be an object in { })", [&](auto& key) { key["task"] = boost::json::array(); }},
  };
  for (size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(refused[i].first);
    EXPECT_THAT(Quandrel({"solve", bubble("refused" + std::to_string(i), refused[i].second)}),
                FailedWith(refused[i].first));
  }
  // The key is the unchanged example, so that the command line is what these runs are refused for.
  // Their exit code is 2.
  const std::string file = bubble("bubble", [](auto&) {});
  const std::vector<std::pair<std::vector<std::string>, std::string>> misused{
      {{"show", file, "--runout", "2h"}, "unknown option --runout; did you mean --runouts? See --help"},
      {{"sovle", file}, "unknown command sovle; did you mean solve? See --help"},
      {{"solve", file, "--runouts", "2h"}, "--runouts is no option of solve; --runouts is one of show; try --help"},
  };
  for (const auto& [arguments, words] : misused) EXPECT_THAT(Quandrel(arguments), FailedWith(words, 2));
  // A function's name is written as the library's header writes it.
  for (const auto& [name, meant] : std::vector<std::pair<std::string, std::string>>{
           {"Pnig", "Ping"}, {"poll", "Poll"}, {"GetHistroy", "GetHistory"}, {"Frobnicate", ""}}) {
    // An empty meant stands for a name that is near no function: the guess is then left out and
    // the sentence goes straight on to the help. poll differs from Poll in letter case alone, and
    // even so Poll is offered and not called.
    EXPECT_THAT(Quandrel({"call", name}),
                FailedWith(fmt::format("There is no function {}; {}`quandrel call --help` lists them", name,
                                       meant.empty() ? "" : "did you mean " + meant + "? ")));
  }

  const Result solved = QuandrelJson({"solve", Key()});
  // Puts the given members behind the guid in one object; the doubled braces are how fmt writes
  // single ones. The entry was solved just above, so what is refused below is the rest of the
  // request and not the id.
  const auto node_info = [&](const std::string& request) {
    return Quandrel({"call", "GetAggregatedNodeInfo", fmt::format(R"({{"guid":"{}",{}}})", solved.Id, request)});
  };
  EXPECT_THAT(node_info(R"("nodeId":"F:x")"), FailedWith(R"(the entry has no node "F:x": write a node's code)"));
  EXPECT_THAT(node_info(R"("nodeId":"F:c:c:T")"),
              FailedWith(R"("runouts" gives no card, and node "F:c:c:T" needs the turn card too)"));
  EXPECT_THAT(node_info(R"("nodeId":"F:c:c:T","runouts":"zz")"),
              FailedWith(R"("runouts", "zz", has no card that the library reads)"));
  EXPECT_THAT(Quandrel({"call", "GetBuckets", fmt::format(R"({{"guid":"{}","nodeId":"F"}})", solved.Id)}),
              FailedWith(R"(the request of GetBuckets has no "player")"));
  EXPECT_THAT(Quandrel({"call", "GetBuckets", fmt::format(R"({{"guid":"{}","nodeId":"F","player":"XX"}})", solved.Id)}),
              FailedWith(R"("player", "XX", is not IP or OOP)"));
  EXPECT_THAT(Quandrel({"call", "EvaluateOutcome", R"({"community":"Qs7d2c9h3s","handIp":"AhQx","handOop":"7s7c"})"}),
              FailedWith(R"("handIp", "AhQx", is not cards)"));
  // A hand and the five cards of the board make 7. The Qs lies in both here, so there are 6
  // different ones. The hand of IP is good, and the reason must name OOP's.
  EXPECT_THAT(Quandrel({"call", "EvaluateOutcome", R"({"community":"Qs7d2c9h3s","handIp":"AhQh","handOop":"Qs7c"})"}),
              FailedWith(R"(the hand of OOP, "Qs7c", and "community", "Qs7d2c9h3s", are not 7 different cards)"));
  // A member of the request itself is named as the request writes it, not as a key's member of the same name.
  std::ifstream spot(QUANDREL_SOURCE_FOLDER "/examples/three_bet_pot.json");
  boost::json::value batch_key = boost::json::parse(std::string(std::istreambuf_iterator<char>(spot), {}));
  // A batch brings flops of its own, so the key goes without one. The refusals below are then
  // about the request's own members.
  batch_key.at("task").as_object().erase("flop");
  const auto batch = [&](const std::string& members) {
    // members follows directly on the key, so it is empty or begins with a comma: batch("") gives
    // a request that holds the key alone.
    return Quandrel(
        {"call", "CalculateBatch", fmt::format(R"({{"key":{}{}}})", boost::json::serialize(batch_key), members)});
  };
  EXPECT_THAT(Quandrel({"call", "CalculateBatch", "{}"}), FailedWith(R"(the request of CalculateBatch has no "key")"));
  EXPECT_THAT(batch(""), FailedWith(R"(the request of CalculateBatch has no "flops")"));
  // A number passes the check of form, which allows a number or a text, and is then refused
  // because it is not cards. The list on the next line fails the check of form already, and so
  // gets other words.
  EXPECT_THAT(batch(R"(,"flops":5)"), FailedWith(R"("flops", 5, is not cards: write a text of flops)"));
  EXPECT_THAT(batch(R"(,"flops":["AsKsQs"])"), FailedWith(R"("flops" must be a number, a text, true or false, such)"));
  EXPECT_THAT(Quandrel({"call", "CalculateBatch", R"({"key":{},"flops":"AsKsQs"})"}),
              FailedWith(R"(: the key has no "task")"));
  EXPECT_THAT(Quandrel({"call", "CalculateExternal", R"({"externalConfig":[5]})"}),
              FailedWith(R"(: "externalConfig" must be a number, a text, true or false)"));
  EXPECT_THAT(Quandrel({"call", "UpsertTournament", R"({"id":"zz"})"}), FailedWith(R"(: "id", zz, is not a GUID)"));
  EXPECT_THAT(Quandrel({"call", "EvaluateOutcome", R"({"community":5,"handIp":"AhQh","handOop":"7s7c"})"}),
              FailedWith(R"("community", 5, is not cards)"));
  // A check of the library's inner values is its own, after the host's words.
  EXPECT_THAT(node_info(R"("nodeId":"F","runouts":5)"),
              FailedWith("the library refused GetAggregatedNodeInfo for a reason that this host cannot tell in other "
                         "words, in its own: "));
  // --session stands after the command here and before it in the other tests, and is read in both
  // places. The file is a good one, so the session is what the run fails on.
  EXPECT_THAT(Quandrel({"solve", "--session", "x", file}),
              FailedWith("The session given with --session or QUANDREL_SESSION is none that the library reads"));

  // A program in the service's place that prints no JSON, and an address whose port cannot be.
  std::filesystem::remove(station_.Service());
  // The script prints a line that is no JSON and then stays alive, so the host has to judge the
  // line and cannot put the failure down to an early end. exec lets sleep take the shell's place,
  // so there is one process to end and not two. It can be run once the permissions below are set.
  station_.Write("bin/quandrel-service", "#!/bin/sh\necho 'Listening'\nexec sleep 60\n");
  std::filesystem::permissions(station_.Service(), std::filesystem::perms::owner_all);
  EXPECT_THAT(Quandrel({"call", "Poll"}),
              FailedWith("printed \"Listening\" when it started, where quandrel-service prints its address and "
                         "sessions in JSON"));
  // 65535 is the largest number that fits a port's 16 bits, so this address can be refused without
  // a try to connect.
  station_.Write(std::filesystem::path("bin") / QuandrelSettings::kAddressFile, "http://127.0.0.1:99999");
  EXPECT_THAT(Quandrel({"call", "Poll"}), FailedWith("has the port 99999, where a port is 1 to 65535"));
}

/// The key with these locks, in JSON.
std::function<void(CompoundTaskKeyDto&)> Locked(const std::string& locks) {
  // The function keeps its own copy of the text, so it may outlive the argument that it was made
  // from.
  return [=](CompoundTaskKeyDto& key) { key.Locks = FromJsonText<NullableList<LockEntryDto>::value_type>(locks); };
}

TEST_F(TerminalHost, SaysInWordsWhatTheLibraryWouldRefuseInAKey) {
  // The host must quote the value as given and, where the right writing can be told, offer it: As
  // for as, Kd for a king with a diamond sign. A flop in the key and the flops after --flops are
  // held to the same rules for cards, though the sentences around them differ.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"solve", Key([](auto& key) { key.Task->Flop = "As9s4x"; })},
       "the flop \"As9s4x\" has \"4x\", which is no card: a card is a rank, one of AKQJT98765432, and a suit, one of "
       "shdc"},
      {{"solve", Key([](auto& key) { key.Task->Flop = "as9s4h"; })},
       "the flop \"as9s4h\" has \"as\", which is no card: write \"As\""},
      {{"solve", Key([](auto& key) { key.Task->Flop = "AsAs4h"; })}, "the flop \"AsAs4h\" has As twice"},
      {{"solve", Key([](auto& key) { key.Task->Flop = "K♦8♠3♠"; })},
       "the flop \"K♦8♠3♠\" has \"K♦\", which is no card: write \"Kd\""},
      {{"solve", Key(), "--flops", "Ks7d2c,T♡9h8h"}, "has \"T♡\", which is no card: write \"Th\""},
      {{"solve", Key([](auto& key) { key.Task->Flop = "As9s4h2c"; })},
       "the flop \"As9s4h2c\" has \"As9s4h2c\", more than the three cards of a flop"},
      {{"solve", Key([](auto& key) { key.Task->Flop.reset(); })}, "the task has no \"flop\", such as \"Qh9h4c\""},
      {{"solve", Key([](auto& key) { key.Task->Flop = " "; })},
       "the flop \" \" has no cards, where a flop such as \"Qh9h4c\" is expected"},
      {{"solve", station_.Write("number.json", R"({"task": {"flop": 123, "stacks": 100}})")},
       "the flop 123 is no text of cards, such as \"Qh9h4c\""},
      {{"solve", Key([](auto& key) { key.Task->Stacks.reset(); })},
       "the task has no \"stacks\", nor a \"stacksArray\""},
      {{"solve", Key([](auto& key) { key.Task->Stacks = 0; })}, "\"stacks\", 0, is not above 0"},
      {{"solve", station_.Write("quoted.json", R"({"task": {"flop": "Qh9h4c", "stacks": "300", "preflopBet": 400}})")},
       "\"stacks\", 300, is less than \"preflopBet\", 400"},
      {{"solve", station_.Write("text.json", R"({"task": {"flop": "Qh9h4c", "stacks": "x"}})")},
       "\"stacks\", x, is not a number"},
      {{"solve", Key([](auto& key) { key.Task->Stacks = -5; })}, "\"stacks\", -5, is not above 0"},
      {{"solve", Key([](auto& key) { key.Task->Stacks = 300; })},
       "\"stacks\", 300, is less than \"preflopBet\", 400, which each player pays out of it before the flop"},
      {{"solve", Key([](auto& key) {
          // IP's stack comes first, so the 300 is OOP's, and it is below the 400 of the preflop
          // bet. The outer braces are for the member, the inner ones for the list that it holds.
          key.Task->StacksArray = {{2400, 300}};
        })},
       "OOP's stack in \"stacksArray\", 300, is less than \"preflopBet\", 400"},
      {{"solve", Key([](auto& key) { key.Task->StacksArray = {{2400}}; })},
       "\"stacksArray\" has 1 number, where it takes two: IP's stack and OOP's"},
      {{"solve", Key(Locked(R"([{"nodeId": "F:c", "pockets": {"TT": {"strategy": [0.2, 0.2, 0.2, 0.2, 0.2]}}}])"))},
       "the lock at F:c gives \"TT\" 5 numbers, where F:c has 2 actions, one for each of F:c:c, F:c:500b"},
      {{"solve", station_.Write("empty.json", "")},
       "empty.json is empty, where a key in JSON or the history of one hand"},
      {{"solve", Key(), "--flops", "KsKs2c"}, "--flops \"KsKs2c\" has Ks twice; it takes flops of three cards each"},
      {{"solve", Key(), "--flops", "Ks7d2c,kh9h8h"}, "--flops \"Ks7d2c,kh9h8h\" has \"kh\", which is no card"},
      {{"solve", Key(), "--flops", "Ks7d2c,Th9h"}, "--flops \"Ks7d2c,Th9h\" has \"Th9h\", fewer than the three cards"},
  };
  for (const auto& [arguments, reason] : cases) {
    // Two checks on one run: the reason is there, and none of the listed scraps of the library's
    // own wording is. A reason that merely wrapped the library's message might pass the first and
    // would fail the second.
    EXPECT_THAT(
        Quandrel(arguments),
        AllOf(FailedWith(reason),
              testing::Field(&Outcome::Errors, Not(ContainsRegex("value is null|<>|current\\.|predicate|\\.Length")))));
  }
  EXPECT_EQ(station_.SavedSolutions(), 0);

  // A batch solves the key on its own flops, so the key's flop may be anything.
  EXPECT_THAT(Quandrel({"solve", Key([](auto& key) { key.Task->Flop = "As9s4x"; }), "--flops", "Ks7d2c"}),
              FieldsAre(0, HasSubstr("Batch   1 flop"), ""));
}

/// A member of a key to set, or to take away where the value is null, at a path such as "task.rake.amount".
using Change = std::pair<std::string, boost::json::value>;

/// An example's key with these changes.
std::string Example(const std::string& name, const std::vector<Change>& changes) {
  std::ifstream file(QUANDREL_SOURCE_FOLDER "/examples/" + name);
  boost::json::value key = boost::json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
  // Changes are applied in the order given, so of two to the same member the later one stands. A
  // case further down depends on it: it sets a knockout of 10 and then replaces it with the text
  // 1.000.
  for (const auto& [path, value] : changes) {
    boost::json::object* object = &key.as_object();
    // Walks the path part by part: for task.rake.amount it steps into task, then into rake, and
    // sets amount. At the last part find gives npos, and npos - start is more than the text has
    // left, which substr cuts to the rest. A step into a member that the key lacks adds it as
    // null, and as_object then throws, so a mistyped step ends the test.
    for (size_t start = 0;;) {
      const size_t end = path.find('.', start);
      const std::string part = path.substr(start, end - start);
      if (end == path.npos) {
        // Null takes the member away, so this helper cannot set a member to null. Both branches
        // are cast to void to give them one type, since erase returns a count and the assignment a
        // reference.
        value.is_null() ? void(object->erase(part)) : void((*object)[part] = value);
        break;
      }
      object = &(*object)[part].as_object();
      start = end + 1;
    }
  }
  return boost::json::serialize(key);
}

std::string Example(const std::string& name, const std::string& path, const boost::json::value& value) {
  return Example(name, {{path, value}});
}

std::string TerminalHost::ExampleFile(const std::string& example, const std::vector<Change>& changes) {
  // Uses the same counter as Key, so no two files made by the two in one test share a number. It
  // is defined here and not in the class because it needs Example.
  return station_.Write("case" + std::to_string(++keys_) + ".json", Example(example, changes));
}

TEST_F(TerminalHost, TellsEachRefusalOfTheLibraryInAPlayersWordsNamingTheMember) {
  // Example takes a null value as an order to remove the member, so pot("task.preflopBet", none)
  // makes a key without a preflop bet.
  const boost::json::value none;
  // Gives the whole command line for one changed example, so that the table below can hold it as
  // an item. It writes the file at once, while the table is being built. pot and cash are the same
  // with the example chosen.
  const auto solve = [&](const std::string& example, const std::string& path, const boost::json::value& value) {
    return std::vector<std::string>{
        "solve", station_.Write("case" + std::to_string(++keys_) + ".json", Example(example, path, value))};
  };
  const auto pot = [&](const std::string& path, const boost::json::value& value) {
    return solve("three_bet_pot.json", path, value);
  };
  const auto cash = [&](const std::string& path, const boost::json::value& value) {
    return solve("cash_with_rake.json", path, value);
  };
  // The bets of 600, 600 and 0 add up to 1200. With the preflop bet and the dead pot set below,
  // the pot is 2 * 600 + 200 = 1400, so the two disagree by 200. Both players' own bets equal the
  // preflop bet, so neither seat gives a reason of its own.
  const boost::json::value bets_apart = boost::json::parse(
      R"({"positions": {"ip": 0, "oop": 1}, "stacksOnTheTable": [9000, 3000, 4800], "betsOnTheTable": [600, 600, 0],
          "places": "500;300;200"})");
  std::vector<std::string> tournament = solve("tournament_bubble.json", "task.payouts", bets_apart);
  const std::string tournament_key = Example("tournament_bubble.json", "task.payouts", bets_apart);
  boost::json::value apart = boost::json::parse(tournament_key);
  apart.at("task").as_object()["preflopBet"] = 600;
  apart.at("task").as_object()["deadPot"] = 200;
  // The last argument is the file's name. This points the command at the key with the payouts, the
  // preflop bet and the dead pot changed, in place of the file written with the payouts alone.
  tournament.back() = station_.Write("tournament.json", boost::json::serialize(apart));
  const boost::json::value lock_without = boost::json::parse(R"([{"nodeId": "F", "pockets": {"AA": {}}}])");
  // -1 and 1 add up to 0, and the reason names the number below 0. In the table, -3 and 1 add up
  // to -2, and there the reason names the sum.
  const boost::json::value lock_below =
      boost::json::parse(R"([{"nodeId": "F", "pockets": {"AA": {"strategy": [-1, 1]}}}])");
  boost::json::value nested = boost::json::parse(Example("three_bet_pot.json", "task.stacks", 1000));
  // 1e9 is a double, which the JSON writer puts down as 1E9. It is below 2147483647, so the number
  // itself is in range and its writing alone is refused, with 1000000000 offered instead.
  nested.at("task").at("rules").as_array()[2].as_object()["raiseNestingLimit"] = 1e9;
  std::string pointed = Example("three_bet_pot.json", "task.stacks", 1000);
  // Done on the text because the JSON writer would turn a double of 2.0 into 2E0. 15 is the length
  // of the text found, quotes included. If the example lost its Raise rule, find would give npos
  // and replace would throw.
  pointed.replace(pointed.find(R"("state":"Raise")"), 15, R"("state":"Raise","raiseNestingLimit":2.0)");
  std::string twice = Example("three_bet_pot.json", "task.deadPot", 5);
  // 11 characters are replaced this time. deadPot and DeadPot differ in letter case alone, and the
  // reason expected says that the library reads one of them, so the host must not let 5 or 6 win
  // without a word.
  twice.replace(twice.find(R"("deadPot":5)"), 11, R"("deadPot":5,"DeadPot":6)");

  // A limit can hold for a sum: with a preflop bet of 110, a dead pot of 1e12 gives 2 * 110 + 1e12
  // = 1000000000220. For a rake, the host works out the share that was probably meant, 0.05 for 5
  // and 0.015 for 1.5. A dead pot of 5% gets no such advice, and the line break in its reason
  // checks that nothing follows.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {pot("task.deadPot", -5), "\"deadPot\", -5, is below 0"},
      {pot("task.deadPot", 1e12), "2 * \"preflopBet\" + \"deadPot\", 1000000000220, is above 1000000000000"},
      {pot("task.deadPot", -1e-5), "\"deadPot\", -1E-05, is below 0"},
      {cash("task.allinThreshold", 1e-5), "\"allinThreshold\", 1E-05, is below 0.4"},
      {pot("task.deadPot", "NaN"), "\"deadPot\", NaN, is not a finite number"},
      {pot("task.preflopBet", 0), "\"preflopBet\", 0, is not above 0"},
      {pot("task.preflopBet", -110), "\"preflopBet\", -110, is not above 0"},
      {pot("task.preflopBet", none), "the task has no \"preflopBet\""},
      {pot("task.stacks", 1e15), "\"stacks\", 1E+15, is above 1000000000000"},
      {pot("task.stacks", "Infinity"), "IP's \"stacks\", Infinity, is not a finite number"},
      {pot("task.stacks", "NaN"), "\"stacks\", NaN, is not a number of chips"},
      {pot("task.stacks", "-nan"), "\"stacks\", NaN, is not a number of chips"},
      {pot("task.preflopBet", "nan"), "\"preflopBet\", \"nan\", is not a number of chips"},
      {pot("task.preflopBet", "Infinity"), "\"preflopBet\", \"Infinity\", is not a number of chips"},
      {{"solve", station_.Write("pointed.json", pointed)},
       "a rule's \"raiseNestingLimit\", 2.0, is a whole number up to 2147483647 written with a point or an exponent, "
       "which the library does not read: write 2"},
      {{"solve", station_.Write("twice.json", twice)},
       "\"deadPot\" is given twice, in one letter case or another, where the library reads one: keep one"},
      {pot("task.rules", boost::json::parse(R"([{"state": "Bet"}])")), "a rule has no \"actions\": give its sizes"},
      {pot("task.rules", boost::json::parse(R"([{"state": "Bet", "actions": [33]}])")),
       "a rule's \"actions\", 33, is not a text in quotes: write sizes in quotes, such as \"33%\" for a share of the "
       "pot or \"33\" for chips"},
      {pot("locks", boost::json::parse(R"([{"nodeId": "F", "pockets": {"AA": {"strategy": [-3, 1]}}}])")),
       "a lock's \"strategy\" for \"AA\" adds up to -2, where it gives each action a share from 0 to 1"},
      {pot("targetExploitability", "1'000"), "\"targetExploitability\", \"1'000\", is not a number above 0"},
      {pot("targetExploitability", "1e-38"),
       "\"targetExploitability\", \"1e-38\", is too small a number for the library to hold: write a share"},
      {{"call", "CalculateExternal", "{}"},
       "the request of CalculateExternal gives 0 hands that the library reads in its \"externalConfig\", where it "
       "takes one"},
      {{"call", "CalculateExternal", "[]"},
       "the argument of CalculateExternal must be an object in { }: write quandrel call CalculateExternal JSON"},
      {cash("task.oopRange", "QQ+,AKs,½:JJ"),
       "OOP's range has \"½:JJ\", where \"½\" is no weight that the library reads, so it takes it for a label, and "
       "refuses a range whose items have different labels: write \"50:JJ\""},
      {cash("task.rake.amount", 1.5),
       "\"rake\".\"amount\", 1.5, is above 1: the rake's \"amount\" is a share: write "
       "0.015 for 1.5 %"},
      {cash("task.rake.amount", 5), "the rake's \"amount\" is a share: write 0.05 for 5 %"},
      {cash("task.rake.amount", -0.05), "\"rake\".\"amount\", -0.05, is below 0"},
      {cash("task.rake.cap", -6), "\"rake\".\"cap\", -6, is below 0"},
      {cash("task.allinThreshold", 0.1), "\"allinThreshold\", 0.1, is below 0.4: it is a share of the smaller stack"},
      {cash("task.allinThreshold", 5), "\"allinThreshold\", 5, is above 1"},
      {cash("task.allinThreshold", -1), "\"allinThreshold\", -1, is below 0.4"},
      {cash("task.pushFoldLimit", 0), "\"pushFoldLimit\", 0, is not above 0"},
      {cash("task.pushFoldLimit", -1), "\"pushFoldLimit\", -1, is not above 0"},
      {pot("targetExploitability", 0), "\"targetExploitability\", \"0\", is not a number above 0: write a share"},
      {pot("targetExploitability", "-1%"), "\"targetExploitability\", \"-1%\", is not a number above 0"},
      {pot("targetExploitability", "abc"), "\"targetExploitability\", \"abc\", is not a number above 0"},
      {pot("targetExploitability", true), "\"targetExploitability\", \"True\", is not a number above 0"},
      {pot("task.oopRange", none), "the task has no \"oopRange\""},
      {pot("task", none), "the key has no \"task\""},
      {pot("locks", lock_without), "a lock has no \"strategy\""},
      {pot("locks", lock_below), "a lock's \"strategy\", -1, is below 0"},
      {{"solve", station_.Write("nested.json", boost::json::serialize(nested))},
       "a rule's \"raiseNestingLimit\", 1E9, is a whole number up to 2147483647 written with a point or an exponent, "
       "which the library does not read: write 1000000000"},
      {tournament, "\"payouts\".\"betsOnTheTable\" add up to 1200, where they must add up to 1400, the pot"},
      {{"call", "Calculate", Example("cash_with_rake.json", "locks", boost::json::parse(R"([{"nodeId": "F:c",
          "pockets": {"TT": {"strategy": [0.2, 0.2, 0.2, 0.2, 0.2]}}}])"))},
       "a lock's \"strategy\" has 5 numbers, where 2 are wanted"},
      {cash("task.rake.amount", "5%"), "\"rake\".\"amount\", 5%, is not a number: write 0.05 for 5%"},
      // A number of chips is no share.
      {pot("task.deadPot", "5%"), "\"deadPot\", 5%, is not a number\n"},
      {solve("tournament_bubble.json", "task.payouts.stacksOnTheTable",
             boost::json::parse("[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]")),
       "\"payouts\".\"stacksOnTheTable\" has 11 numbers, where at most 10 are wanted"},
      {solve("tournament_bubble.json", "task.payouts.betsOnTheTable", boost::json::parse("[0, 500, -100, 500]")),
       "\"payouts\".\"betsOnTheTable\" has a number below 0"},
      {solve("tournament_bubble.json", "task.payouts.betsOnTheTable", boost::json::parse("[0, 600, 0, 500]")),
       "\"payouts\".\"betsOnTheTable\" at IP's seat, 600, is not 500"},
      {solve("tournament_bubble.json", "task.payouts.places", "500;abc"),
       "the list item 'abc' is no number, such as 500, nor a number and a count, such as 200*3"},
      {solve("tournament_bubble.json", "task.payouts.places", "500;100*x"),
       "the list item '100*x' has no count after its *"},
      {solve("tournament_bubble.json", "task.payouts.stacksOnTheTable", boost::json::array()),
       "\"payouts\".\"stacksOnTheTable\" is empty"},
      {{"solve", station_.Write("alone.txt",
                                "Hand #4419: Hold'em No Limit ($1/$2) - 2031/03/09 20:04:11\n"
                                "Table 'Oak' 6-max Seat #1 is the button\n"
                                "Seat 1: Kim ($120 in chips)\nSeat 2: Lee ($214 in chips)\n"
                                "Lee: posts small blind $1\nKim: posts big blind $2\n"
                                "*** HOLE CARDS ***\nDealt to Kim [Jd Td]\nLee: folds\n"
                                "*** FLOP *** [Ts 6s 2h]\nKim collected $2 from pot\n")},
       "only one player sees the flop, where a solve takes two"},
      {{"call", "GetReport"}, "GetReport needs its argument: write quandrel call GetReport ID"},
      {{"call", "Calculate"}, "Calculate needs its argument: write quandrel call Calculate KEY"},
      {{"call", "GetReport", "123"}, "GetReport takes an entry's id"},
      {{"call", "Calculate", "key.json"},
       "Invalid JSON at byte 0 (line 1, column 1): syntax error; Calculate takes the JSON itself, not a file's name"},
      {{"solve", station_.Write("cut.json", "{\n  \"task\": {\n")}, "(line 3, column 1)"},
      {{"--session", "1234", "call", "Poll"}, "a session is 32 hexadecimal digits"},
  };
  for (const auto& [arguments, reason] : cases) {
    SCOPED_TRACE(arguments.back());
    // The second matcher keeps the library's own wording out of the error text: angle brackets,
    // null, Guid, a type's name with a point in it. A case fails on these even if its reason is
    // there, so new wording must also do without listed words such as missing or precision.
    EXPECT_THAT(Quandrel(arguments),
                AllOf(FailedWith(reason),
                      testing::Field(&Outcome::Errors,
                                     Not(ContainsRegex("<|>|value is null|is not finite|must have a value|Could not "
                                                       "parse|Guid|[A-Z][a-z]+\\.[A-Z]|null|predicate|JSON "
                                                       "node|Duplicate|precision|missing|The tree|a string")))));
  }
  // The library reads bounty places as whole numbers, without the commas of its other numbers.
  EXPECT_THAT(Quandrel({"solve", ExampleFile("tournament_bubble.json", {{"task.payouts.knockout", 10},
                                                                        {"task.payouts.knockoutsPlacesFrom", "1,0"},
                                                                        {"task.payouts.knockoutsPlacesTo", 2}})}),
              FieldsAre(1, "",
                        "quandrel: \"payouts\".\"knockoutsPlacesFrom\", 1,0, is not a whole number up to "
                        "2147483647\n"));
}

TEST_F(TerminalHost, RefusesACommaInANumberThatCannotSeparateThousandsAndWarnsOfOneThatCan) {
  const std::string read = "which the library reads as ";
  // A comma can separate thousands where three digits follow it and the group before it is no bare
  // 0, so 0,5 and 0,500 are both refused. Each finding says what the library makes of the text:
  // 1,5*2 becomes 15*2, where 1.5*2 is offered. 1,5,5 has two commas, so no decimal number can be
  // offered. 500,300,200 is grouped well, but as prizes it would be a single one of 500300200, so
  // it is refused too.
  const std::vector<std::pair<std::string, std::string>> refused{
      {ExampleFile("tournament_bubble.json", {{"task.payouts.places", "500,300,200"}}),
       "\"payouts\".\"places\" has \"500,300,200\", " + read +
           "one prize of 500300200, since it drops a comma as a thousands separator; prizes are apart by \";\": write "
           "\"500;300;200\", or \"500300200\" for one prize"},
      {ExampleFile("tournament_bubble.json", {{"task.payouts.places", "2,000;1,5*2"}}),
       "\"payouts\".\"places\" has \"2,000;1,5*2\", " + read +
           "the prizes 2000 and 15*2, since it drops a comma as "
           "a thousands separator: write \"2000;1.5*2\""},
      {ExampleFile("tournament_bubble.json", {{"targetExploitability", "0,5%"}}),
       "\"targetExploitability\" has \"0,5%\", " + read +
           "5%, since it drops a comma as a thousands separator: "
           "write \"0.5%\""},
      {ExampleFile("tournament_bubble.json", {{"targetExploitability", "2,5%"}}), read + "25%"},
      {ExampleFile("tournament_bubble.json", {{"targetExploitability", "1,5"}}), read + "15, since"},
      {ExampleFile("tournament_bubble.json", {{"task.preflopBet", "1,10"}}),
       "\"preflopBet\" has \"1,10\", " + read + "110"},
      {ExampleFile("three_bet_pot.json", {{"task.deadPot", "0,5"}}), "\"deadPot\" has \"0,5\", " + read + "5"},
      // A leading group of 0 is no thousands.
      {ExampleFile("three_bet_pot.json", {{"task.deadPot", "0,500"}}),
       "\"deadPot\" has \"0,500\", " + read + "500, since it drops a comma as a thousands separator: write \"0.500\""},
      {ExampleFile("cash_with_rake.json", {{"task.rake.amount", "0,05"}}),
       "\"rake\".\"amount\" has \"0,05\", " + read +
           "5, since it drops a comma as a thousands separator: write "
           "\"0.05\""},
      {ExampleFile(
           "locked_strategy.json",
           {{"locks", boost::json::parse(R"([{"nodeId": "F", "pockets": {"OverPair": {"strategy": ["0,5", 1]}}}])")}}),
       "\"locks\".\"pockets\".\"OverPair\".\"strategy\" has \"0,5\", " + read + "5"},
      {ExampleFile("three_bet_pot.json", {{"task.stacks", "1,5,5"}}),
       read + "155, since it drops a comma as a thousands separator: write it without commas"},
  };
  for (const auto& [key, finding] : refused) {
    SCOPED_TRACE(key);
    EXPECT_THAT(Quandrel({"solve", key}), FailedWith(finding));
  }

  // A text in place of a list of numbers is no list, which the library refuses as such, and not a number of its own.
  for (const auto& [member, words] : std::vector<std::pair<std::string, std::string>>{
           {"task.stacksArray", R"("stacksArray" must be a list in [ ])"},
           {"task.payouts.betsOnTheTable", R"("payouts"."betsOnTheTable" must be a list in [ ])"}}) {
    // The whole error text is compared, so the words about the list must be all that is said, with
    // nothing about the commas in the text.
    EXPECT_THAT(Quandrel({"solve", ExampleFile("tournament_bubble.json", {{member, "0,500,100,500"}})}),
                FieldsAre(1, "", "quandrel: " + words + "\n"));
  }

  // A comma that can separate thousands may be meant so, and the solve goes on.
  const std::string thousands =
      ExampleFile("tournament_bubble.json", {{"task.stacksArray", boost::json::parse(R"(["9,000", 3000])")}});
  // One text serves both runs, since --strict changes the mark before the finding, the exit code
  // and whether the solve goes on, but not the finding. The strict run comes first, and the single
  // solution counted at the end is that of the second.
  const std::string warning =
      "\"stacksArray\" has \"9,000\", " + read +
      "9000, since it drops a comma as a thousands separator: write \"9000\", or \"9.000\" where the comma is a "
      "decimal point\n";
  EXPECT_THAT(Quandrel({"solve", thousands, "--strict"}), FieldsAre(1, "", "quandrel: " + warning));
  EXPECT_THAT(Quandrel({"solve", thousands}), FieldsAre(0, HasSubstr("\nSolved "), "quandrel: warning: " + warning));
  EXPECT_EQ(station_.SavedSolutions(), 1);
}

TEST_F(TerminalHost, WarnsOfValuesThatTheLibraryReplacesWithoutAWordAndRefusesThemWhenStrict) {
  // knockoutsModel and knockoutsPlacesFrom are refused where there is no knockout, as the test of
  // conditions above shows. These keys need one before the value under test is reached.
  const Change knockout{"task.payouts.knockout", 10};
  // The library accepts these values but may read them otherwise than a player means. A weight
  // before an item is a percentage and one behind it a fraction, so 0.5:AA is the same as
  // AA:0.005. A point is a decimal point, so 1.500 is read as 1.5 and not as 1500. Where both
  // readings make sense, the finding offers a writing for each.
  const std::vector<std::pair<std::string, std::string>> cases{
      {ExampleFile("tournament_bubble.json", {knockout, {"task.payouts.knockoutsModel", "proportional"}}),
       "\"payouts\".\"knockoutsModel\", \"proportional\", is not \"Auto\", \"Flat\" or \"Proportional\", so the "
       "library takes \"Auto\": write \"Proportional\""},
      {ExampleFile("tournament_bubble.json", {knockout, {"task.payouts.knockoutsModel", "Propotional"}}),
       "\"knockoutsModel\", \"Propotional\", is not \"Auto\", \"Flat\" or \"Proportional\", so the library takes "
       "\"Auto\" (did you mean \"Proportional\"?)"},
      {ExampleFile("tournament_bubble.json", {{"task.payouts.progressiveKnockouts", boost::json::parse("[5, 5, 5, 5]")},
                                              {"task.payouts.progressiveKnockoutsModel", "truebounty"}}),
       "\"progressiveKnockoutsModel\", \"truebounty\", is not \"Auto\", \"TrueBounty\" or \"Proportional\", so the "
       "library takes \"Auto\": write \"TrueBounty\""},
      {ExampleFile("tournament_bubble.json",
                   {knockout, {"task.payouts.knockoutsPlacesFrom", 5}, {"task.payouts.knockoutsPlacesTo", 2}}),
       "\"payouts\".\"knockoutsPlacesFrom\", 5, is above \"knockoutsPlacesTo\", 2, and the library takes them the "
       "other way round"},
      {ExampleFile("cash_with_rake.json", {{"task.rake.cap", 0}}), "\"rake\".\"cap\", 0, takes no rake at all"},
      {ExampleFile("three_bet_pot.json", {{"task.rules", nullptr}}),
       "the task has no \"rules\", so neither player may bet and the hand is checked down"},
      {ExampleFile("three_bet_pot.json", {{"task.rules", boost::json::array()}}), "the task has no \"rules\""},
      {ExampleFile("tournament_bubble.json", {{"task.stacks", 500}}),
       "the task has both \"stacks\", 500, and \"stacksArray\", [9000,3000], and the library reads only "
       "\"stacksArray\""},
      {ExampleFile("three_bet_pot.json", {{"task.oopRange", "0.5:AA,KK"}}),
       "OOP's range has \"0.5:AA\", whose weight before the item is a percentage, so AA is at 0.5 % of a hand: write "
       "\"50:AA\" for 50 %, or \"AA:0.005\" to keep it"},
      {ExampleFile("three_bet_pot.json", {{"task.ipRange", "AKs:1,QQ"}}),
       "IP's range stops before \"AKs:1\", which is no range item (a fraction behind the item has a point: write "
       "\"AKs:1.0\"), so"},
      {ExampleFile("three_bet_pot.json", {{"task.ipRange", "QQ,AA:50"}}),
       "IP's range stops before \"AA:50\", which is no range item (a percentage stands before the item: write "
       "\"50:AA\"), so"},
      {ExampleFile("cash_with_rake.json", {{"task.stacks", "10.000"}, {"task.preflopBet", "1.500"}}),
       "\"stacks\" has \"10.000\", which the library reads as 10, since it takes a point for a decimal point, where a "
       "point may separate thousands: write \"10000\" for thousands, or \"10\" to keep it"},
      {ExampleFile("cash_with_rake.json", {{"task.preflopBet", "1.500"}}), "\"preflopBet\" has \"1.500\", which"},
      {ExampleFile("cash_with_rake.json", {{"task.deadPot", "3.000"}}), "\"deadPot\" has \"3.000\", which"},
      {ExampleFile("cash_with_rake.json", {{"task.rake.cap", "1.000"}}), "\"rake\".\"cap\" has \"1.000\", which"},
      {ExampleFile("tournament_bubble.json", {knockout, {"task.payouts.knockout", "1.000"}}),
       "\"payouts\".\"knockout\" has \"1.000\", which the library reads as 1"},
      {ExampleFile("tournament_bubble.json",
                   {{"task.payouts.stacksOnTheTable", boost::json::parse(R"([1200, "9.000", 4800, 3000])")}}),
       "\"payouts\".\"stacksOnTheTable\" has \"9.000\", which the library reads as 9"},
      {ExampleFile("tournament_bubble.json", {{"task.payouts.places", "1.000;500;200"}}),
       "\"payouts\".\"places\" has \"1.000;500;200\", which the library reads as the prizes 1, 500 and 200, since it "
       "takes a point for a decimal point, where a point may separate thousands: write \"1000;500;200\" for "
       "thousands"},
      {ExampleFile("tournament_bubble.json", {{"task.payouts.places", "200;300*2;500"}}),
       "\"payouts\".\"places\" has \"200;300*2;500\", whose prizes rise from 200 to 300*2, where the first is first "
       "place's and each after it the next place's: write \"500;300*2;200\" from first place down"},
      {ExampleFile("three_bet_pot.json", {{"task.rules", boost::json::parse(R"([{"state": "Raise", "actions":
           ["0.5x"]}, {"actions": ["50%"]}])")}}),
       "task.rules #1 has the raise \"0.5x\", to no more than the bet faced, which is no raise at all, so the library "
       "makes it a min-raise there without a word: write \"2x\" or more for a raise of its own"},
      {ExampleFile("three_bet_pot.json", {{"task.rules", boost::json::parse(R"([{"state": "Raise", "actions":
           ["3x", " 1x "]}, {"actions": ["50%"]}])")}}),
       "task.rules #1 has the raise \" 1x \", to no more than the bet faced"},
      {ExampleFile("three_bet_pot.json", {{"task.rules", boost::json::parse(R"([{"state": "Raise", "actions":
           ["1.5x"]}, {"actions": ["50%"]}])")}}),
       "task.rules #1 has the raise \"1.5x\", to less than twice the bet faced, which is below a min-raise"},
  };
  for (const auto& [key, finding] : cases) {
    SCOPED_TRACE(key);
    // With --strict the finding is the failure itself: exit code 1, no output, and no mark of a
    // warning. The count after the loop shows that none of these runs saved a solution.
    EXPECT_THAT(Quandrel({"solve", key, "--strict"}),
                FieldsAre(1, "", AllOf(HasSubstr(finding), Not(HasSubstr("warning")))));
  }
  EXPECT_EQ(station_.SavedSolutions(), 0);
  // One case is also run without --strict, where the same words come as a warning and the solve
  // goes on. The error text is compared whole here, so the first case must hold a complete
  // finding, while a part is enough for the others.
  EXPECT_THAT(Quandrel({"solve", cases.front().first}),
              FieldsAre(0, HasSubstr("\nSolved "), "quandrel: warning: " + cases.front().second + "\n"));
  // A share has no thousands, whatever its digits.
  EXPECT_THAT(Quandrel({"solve", ExampleFile("cash_with_rake.json", {{"task.allinThreshold", "1.000"}}), "--strict"}),
              FieldsAre(0, HasSubstr("\nSolved "), ""));
}

TEST_F(TerminalHost, WarnsOfALockThatLocksNothingAndRefusesItWhenStrict) {
  // IP acts at F:c, and holds tens but no aces; OOP, at the root, holds KcKd, which a flop with the Kc rules out.
  const std::string alone = Key(Locked(R"([{"nodeId": "F:c", "pockets": {"AA": {"strategy": [0, 1]},
                                                                          "TT": {"strategy": [0, 1]}}}])"));
  const std::string aces =
      "the lock at F:c names \"AA\", of which IP, who acts there, holds no hand, so it locks nothing";
  // The lock still holds for TT, so the node is shown as locked and the warning is about AA alone.
  // With --strict, one pocket that locks nothing is enough to refuse the key.
  EXPECT_THAT(Quandrel({"show", alone, "--node", "F:c", "--json"}),
              FieldsAre(0, HasSubstr("\"isLocked\":true"), "quandrel: warning: " + aces + "\n"));
  EXPECT_THAT(Quandrel({"solve", alone, "--strict"}), FieldsAre(1, "", "quandrel: " + aces + "\n"));

  const std::string batch = Key(Locked(R"([{"nodeId": "F", "pockets": {"KcKd": {"strategy": [0, 1]}}},
                                           {"nodeId": "F:c:c:T", "runouts": "Ks", "pockets": {"QcQd": {"strategy": [1]}}}])"));
  // On Ks7d2c OOP can hold KcKd, but the turn lock deals the Ks that already lies there. On Kc8d3h
  // it is the other way round: KcKd cannot be held, while the Ks can still come. So each lock
  // fails on one flop and can hold on the other, and each finding names the flop that it is about.
  const std::vector<std::string> flops{"solve", batch, "--flops", "Ks7d2c,Kc8d3h"};
  // The same two lines are expected of both runs: mark is "warning: " for the one that goes on,
  // and empty for the strict one.
  const auto findings = [](const std::string& mark) {
    return "quandrel: " + mark +
           "the lock at F names \"KcKd\", of which OOP, who acts there, holds no hand on Kc8d3h, so it locks "
           "nothing\nquandrel: " +
           mark + "the lock at F:c:c:T (Ks) deals Ks, which lies on the flop Ks7d2c, so it is left out there\n";
  };
  EXPECT_THAT(Quandrel(flops), FieldsAre(0, HasSubstr("Batch   2 flops"), findings("warning: ")));
  std::vector<std::string> strict = flops;
  strict.push_back("--strict");
  EXPECT_THAT(Quandrel(strict), FieldsAre(1, "", findings("")));
}

TEST_F(TerminalHost, QuotesTheStartOfALongTextAndItsLength) {
  // A member's name of a million characters, which a message should not repeat in full. The host
  // quotes the first 40 and gives the length. The name goes into a file, and --strict makes the
  // unknown member a failure.
  const std::string name(1'000'000, 'x');
  boost::json::value json = boost::json::parse(spot_.Key.ToString());
  json.as_object()[name] = 1;
  const std::string file = station_.Write("long.json", boost::json::serialize(json));
  EXPECT_THAT(Quandrel({"solve", file, "--strict"}),
              FieldsAre(1, "",
                        "quandrel: \"" + name.substr(0, 40) +
                            "…\" (1000000 characters) in the key is no member that the library reads\n"));
  std::string flops;
  for (const char* rank : {"A", "K", "Q", "J", "T", "9", "8", "7", "6", "5", "4"}) {
    for (const char* suits : {"sdc", "shc", "sdh", "hdc"}) {
      // Eleven ranks with four sets of suits give 44 different flops, each with three cards of one
      // rank and seven characters long with its comma. With Kx at the end, the argument has 44 * 7
      // + 2 = 310 characters, and the reason has to name the last two although its quote stops at
      // 40.
      flops += fmt::format("{}{}{}{}{}{},", rank, suits[0], rank, suits[1], rank, suits[2]);
    }
  }
  flops += "Kx";
  EXPECT_THAT(Quandrel({"solve", Key(), "--flops", flops}),
              FailedWith(fmt::format("--flops \"{}…\" ({} characters) has \"Kx\", which is no card",
                                     flops.substr(0, 40), flops.size())));
  // The library quotes a value of the user's in its reason.
  const std::string target(100'000, 'x');
  // The text is shortened inside the quotation marks of the reason, so the length stands before
  // the closing mark, not after it as in the messages above.
  EXPECT_THAT(Quandrel({"solve", Key([&](auto& key) { key.TargetExploitability = target; })}),
              FailedWith("quandrel: \"targetExploitability\", \"" + target.substr(0, 40) +
                         "…(100000 characters)\", is not a number above 0"));
}

TEST_F(TerminalHost, WarnsOfValuesThatTheLibraryTakesUncheckedAndRefusesThemWhenStrict) {
  // Written as it stands, since the key's record would fill in what it leaves out.
  const auto task = [&](const char* member, const char* value) {
    // Works on the JSON of the spot's key and sets one member of its task. The value is parsed as
    // JSON too, so a list or an object can be given as text.
    boost::json::value key = boost::json::parse(spot_.Key.ToString());
    key.at("task").as_object()[member] = boost::json::parse(value);
    return station_.Write("key" + std::to_string(++keys_) + ".json", boost::json::serialize(key));
  };
  // A weight is held to the same bounds on either side of an item: 150:AA as a percentage and
  // AA:1.5 as a fraction are both one and a half times a hand. The last key has two findings, and
  // its text runs across the line break, so they must come in the order of the rules and each on a
  // line of its own.
  const std::vector<std::pair<std::string, std::string>> cases{
      {Key([](auto& key) { key.Task->OOPRange = "150:AA"; }),
       "OOP's range has \"150:AA\", whose weight is not from 0 "
       "to 100 % of a hand"},
      {Key([](auto& key) { key.Task->OOPRange = "AA:1.5,KK"; }), "\"AA:1.5\", whose weight is not from 0 to 100 %"},
      {Key([](auto& key) { key.Task->IPRange = "1e9:JJ,KQs"; }), "IP's range has \"1e9:JJ\", whose weight"},
      {Key([](auto& key) { key.Task->OOPRange = "-50:AA,KK"; }), "\"-50:AA\", whose weight is not from 0 to 100 %"},
      {Key([](auto& key) { key.Task->OOPRange = "AA:-0.5,KK"; }), "\"AA:-0.5\", whose weight"},
      {Key(Locked(R"([{"nodeId": "F:c:c", "pockets": {"AA": {"strategy": [1]}}}])")),
       "the lock at F:c:c is where a card is dealt, so it locks nothing: the next decision is F:c:c:T"},
      {Key(Locked(R"([{"nodeId": "F:c:500b:f", "pockets": {"AA": {"strategy": [1]}}}])")),
       "the lock at F:c:500b:f is where the hand is over, so it locks nothing"},
      {Key(Locked(R"([{"pockets": {"AA": {"strategy": [1, 0]}}}])")),
       "a lock has no \"nodeId\", so it locks F, the first decision"},
      {task("modifications", R"([{"operation": "Insert", "nodeId": "F:c", "action": "150%"}])"),
       "task.modifications #1 has \"operation\": \"Insert\", which is not \"Add\" or \"Delete\", so the library adds"},
      {task("betAllinThreshold", R"({"ip": 7, "oop": 0.5})"),
       "\"betAllinThreshold\".\"ip\", 7, is outside the 0.4 to 1 that \"allinThreshold\" keeps to"},
      {task("raiseAllinThreshold", R"({"ip": 0.67})"), "\"raiseAllinThreshold\" gives no \"oop\", so OOP's is 0"},
      {task("extraAllinPotForBetThreshold", R"({"ip": 2, "oop": -1})"),
       "\"extraAllinPotForBetThreshold\".\"oop\", -1, is below 0 pots"},
      {Key([](auto& key) { key.TargetExploitability = "200%"; }),
       "\"targetExploitability\", \"200%\", is no less than the pot, so the solve stops within its first iterations"},
      // The first check of the exploitability comes after one iteration, and the next after 25.
      {Key([](auto& key) { key.TargetExploitability = "100%"; }),
       "\"targetExploitability\", \"100%\", is no less than the pot, so the solve stops within its first iterations"},
      {Key([](auto& key) { key.TargetExploitability = "1e-9"; }),
       "\"targetExploitability\", \"1e-9\", is below a thousandth of a percent of the pot, which a solve may never "
       "reach"},
      {task("rules", R"([{"state": "Bet", "actions": [""]}, {"raiseNestingLimit": -1, "actions": ["3x"]}])"),
       "task.rules #1 has the action \"\", which gives no bet\nquandrel: task.rules #2 has \"raiseNestingLimit\": -1"},
  };
  for (const auto& [file, finding] : cases) {
    SCOPED_TRACE(file);
    EXPECT_THAT(Quandrel({"solve", file, "--strict"}),
                FieldsAre(1, "", AllOf(HasSubstr(finding), Not(HasSubstr("warning")))));
  }
  EXPECT_EQ(station_.SavedSolutions(), 0);
  // The weight is used as given: the As on the board leaves 3 combos of AA, and at 150 % they
  // count as 4.5.
  EXPECT_THAT(Quandrel({"solve", cases.front().first}),
              FieldsAre(0, HasSubstr("OOP     4.5 combos: 150:AA"), HasSubstr("quandrel: warning: OOP's range has")));
}

TEST_F(TerminalHost, SaysWhatAnswersAtTheServicesAddressAndWhereThatComesFrom) {
  const std::string address_file = (station_.Folder() / "bin" / std::string(QuandrelSettings::kAddressFile)).string();
  // Python's own web server takes the service's port and answers a path that it does not have with
  // 404. -u turns off buffering, so that its first line is not held back and AwaitOutput can see
  // it.
  Program other(station_, {"/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", station_.Port()});
  other.AwaitOutput("Serving HTTP");
  const std::string not_the_service = fmt::format(
      "What answers at http://127.0.0.1:{}, the service's address from the file {}, is not quandrel-service: it "
      "answers "
      "/QuandrelInternalApi/GetAllNetworks with \"HTTP/1.0 404 File not found\"",
      station_.Port(), address_file);
  // That something answers does not make it the service. call and solve must give the same reason,
  // with the address, the file that it came from, the path asked for and the reply that gave the
  // other program away.
  EXPECT_THAT(Quandrel({"call", "Poll"}), FailedWith(not_the_service));
  EXPECT_THAT(Quandrel({"solve", Key()}), FailedWith(not_the_service));
  other.Finish(SIGTERM);

  // Nothing listens on this loopback address, which the host does not take for one where it may start the service.
  const std::string elsewhere = "http://127.0.0.2:" + station_.Port();
  station_.Write(std::filesystem::path("bin") / QuandrelSettings::kAddressFile, elsewhere);
  // One address gets two reasons. With a session given, the host reports that nothing answers
  // there. Without one, the next call is refused for the address itself, which is not one where
  // the host starts a service.
  EXPECT_THAT(Quandrel({"--session", Guid::New().ToString(), "call", "Poll"}),
              FailedWith(fmt::format("Nothing answers at {}, the service's address from the file {}", elsewhere,
                                     address_file)));
  EXPECT_THAT(Quandrel({"call", "Poll"}),
              FailedWith(fmt::format("The service's address, {}, from the file {}, is not 127.0.0.1 or localhost",
                                     elsewhere, address_file)));
}

TEST_F(TerminalHost, SaysWhatIsWrongWithEachFormOfTheServicesAddress) {
  const std::string port = station_.Port(), plain = "http://127.0.0.1:" + port;
  const std::string file = (station_.Folder() / "bin" / std::string(QuandrelSettings::kAddressFile)).string();
  const std::string from_file = ", the service's address from the file " + file;
  const auto address = [&](const std::string& url) {
    // Replaces the address for the runs that follow, so each case has to set it before it calls
    // Quandrel. The line break at the end must not count as part of the address.
    station_.Write(std::filesystem::path("bin") / QuandrelSettings::kAddressFile, url + "\n");
  };
  // Built once because the words are the same for https and for the IPv6 loopback address: nothing
  // answers, and the host could not start the service there itself.
  const auto cannot_start_at = [&](const std::string& url) {
    return "Nothing answers at " + url + from_file +
           ", and the host can start quandrel-service only with plain http on 127.0.0.1: write " + plain;
  };
  // The first address is refused for its form, the next two because nothing answers where the host
  // cannot start a service, and the last for a port that is no number.
  const std::vector<std::pair<std::string, std::string>> unusable{
      {"127.0.0.1:" + port, "does not begin with http:// or https://, which the library needs: write " + plain},
      {"https://127.0.0.1:" + port, cannot_start_at("https://127.0.0.1:" + port)},
      {"http://[::1]:" + port, cannot_start_at("http://[::1]:" + port)},
      {"http://localhost:x", "http://localhost:x, from the file " + file + ", has no port number after its host"},
  };
  for (const auto& [url, reason] : unusable) {
    address(url);
    EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}), FailedWith(reason)) << url;
  }

  // A slash at the end changes nothing, whether the host starts the service or one runs already.
  address(plain + "/");
  EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}), Printed("[]\n"));
  {
    // The block ends this Program before another one takes the same port. While it runs, the
    // address file is changed under it: the service stays as it is, and what is wrong is the way
    // to it, first the scheme and then a path behind the port.
    Program service(station_, {station_.Service(), "--port", port});
    service.AwaitOutput("\n");
    EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}), Printed("[]\n"));
    address("https://127.0.0.1:" + port);
    EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}),
                FailedWith("quandrel-service answers plain http, not https, at https://127.0.0.1:" + port + from_file +
                           ": write " + plain));
    address(plain + "/api");
    EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}),
                FailedWith("quandrel-service answers at " + plain + ", without the path /api of " + plain + "/api" +
                           from_file + ": write " + plain));
  }
  // A space and a line break hold no address. The host must say that the file is empty and not go
  // on with an address of its own choice.
  address(" ");
  EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}),
              FailedWith("The address file " + file + " is empty: write the service's address into it"));

  address(plain);
  {
    // This is a real service, but its data folder is another one, so it does not know the session
    // of the default user. The caller gave no session, so the reason has to explain where the
    // refused one came from and that --session is the way out.
    Program elsewhere(station_, {station_.Service(), "--port", port, "--data", station_.Folder() / "elsewhere"});
    elsewhere.AwaitOutput("\n");
    EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}),
                FailedWith("Invalid session (QD04): the service at " + plain +
                           " does not know the session of the default user in the default data folder, so it was "
                           "started with other users or another data folder: give --session one of the sessions"));
  }
  {
    // A server that accepts connections and sends nothing. iter(int, 1) calls int(), which gives 0
    // and never 1, so the loop has no end. The list keeps each socket referenced, since a dropped
    // one would be closed and the host would see an end instead of silence. SO_REUSEADDR lets it
    // bind although old connections on this port may still linger. It prints after listen(), so
    // the wait below ends with the port open.
    Program silent(station_, {"/usr/bin/python3", "-u", "-c",
                              "import socket, sys\n"
                              "s = socket.socket()\n"
                              "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                              "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                              "s.listen()\n"
                              "print('listening')\n"
                              "held = [s.accept() for _ in iter(int, 1)]\n",
                              port});
    silent.AwaitOutput("listening");
    // The expected text stops at within, so the length of the host's wait can change without a
    // change here.
    EXPECT_THAT(Quandrel({"call", "GetAllUserContents"}),
                FailedWith("What answers at " + plain + from_file +
                           ", takes the connection but does not answer /QuandrelInternalApi/GetAllNetworks within"));
  }
}

TEST_F(TerminalHost, FailsWhenItCannotWriteItsOutput) {
  // Writes to /dev/full fail as on a full disk. The shell gets the program's path as $0, so the
  // path needs no quoting inside the script, and exec makes the exit code the host's own.
  const Outcome outcome = station_.Run({"/bin/sh", "-c", "exec \"$0\" call Ping >/dev/full", station_.Quandrel()});
  EXPECT_THAT(outcome, FailedWith("Cannot write the output"));
}

TEST_F(TerminalHost, SaysWhyItCannotStart) {
  station_.Write(std::string(QuandrelSettings::kLocalSettingsFile), R"({"Quandrel": {"ThreadLimit": "many"}})");
  EXPECT_THAT(Quandrel({"call", "Ping"}), FailedWith("settings file"));

  std::filesystem::remove_all(station_.Folder() / ".local");
  // A plain file now has the folder's name, so nothing can be made below it. The folder had to go
  // first, or the name would not be free.
  station_.Write(".local", "in the way of the service's data");
  EXPECT_THAT(Quandrel({"call", "Ping"}), FailedWith(".local"));

  std::filesystem::remove(station_.Service());
  // $$ is the shell's own process id, so the script dies by SIGKILL without printing a line. A
  // host that only waited for the ready line would wait for good; it must notice the end of the
  // process.
  station_.Write("bin/quandrel-service", "#!/bin/sh\nkill -9 $$\n");
  std::filesystem::permissions(station_.Service(), std::filesystem::perms::owner_all);
  EXPECT_THAT(Quandrel({"call", "Ping"}), FailedWith("quandrel-service ended before it was ready"));

  std::filesystem::remove(station_.Service());
  // There is no program left at the path, which the host must tell apart from one that starts and
  // then ends.
  EXPECT_THAT(Quandrel({"call", "Ping"}), FailedWith("Cannot run"));
}

}  // namespace
}  // namespace quandrel::harness
