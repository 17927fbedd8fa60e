/*
 * Runs the host's solve, show and call commands on small keys and checks what they print, as text
 * or JSON, with their warnings and exit codes. A test makes a key file with Key, which applies the
 * test's change to a common spot, and hands its name to Quandrel or QuandrelJson. The commands of
 * one test share a workstation, so a solution that one command saves is read from disk by the
 * later ones. That makes the order of calls matter wherever a test counts saved solutions or
 * expects `fromDisk`. Several checks compare two views of the same solution, such as rows against
 * totals or a batch against single flops, instead of fixed numbers.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "domain/task/compound_task_key_dto.h"
#include "host/workstation.h"
#include "source_folder.h"
#include "support/sanitizers.h"
#include "support/spots.h"
#include "utilities/function_ref.h"

// What a player reads of a solution beyond a node's summary, and what the host tells of a key before solving it.
namespace quandrel::harness {
namespace {

namespace json = boost::json;
using testing::AllOf;
using testing::ContainsRegex;
using testing::DoubleNear;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// True when `rank` is the lower of the two, which is the less-than order that `std::max` and
// `std::min` take: for '9' and 'T' it compares 7 < 8 and gives true. With the order turned round,
// `high` and `low` below would swap.
bool Stronger(char rank, char other) {
  constexpr std::string_view kRanks = "23456789TJQKA";
  return kRanks.find(rank) < kRanks.find(other);
}

// A value that is no number, such as null, becomes NaN. NaN is near nothing, so EXPECT_NEAR fails
// on it instead of taking it for 0.
double Number(const json::value& value) { return value.is_number() ? value.to_number<double>() : std::nan(""); }

std::vector<double> Numbers(const json::value& list) {
  std::vector<double> numbers;
  for (const json::value& number : list.as_array()) numbers.push_back(Number(number));
  return numbers;
}

// Blank lines stay as empty strings, so they count in the fixed line numbers that the batch tests
// use. The newline that ends the text adds no line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

/// The words with any white space between them, as where a line wraps.
testing::Matcher<std::string> HasWords(std::string_view words) {
  std::string pattern;
  for (const char c : words) {
    if (c == ' ') {
      pattern += "[[:space:]]+";
    } else {
      // These characters are escaped so that a sentence's full stops and brackets match
      // themselves. Others with a meaning in a regular expression, such as `|` or `$`, are passed
      // on as they are.
      if (std::string_view(".()?*+[]").find(c) != std::string_view::npos) pattern += '\\';
      pattern += c;
    }
  }
  return ContainsRegex(pattern);
}

// GoogleTest makes a new fixture for each test, so neither the workstation nor the key count
// carries over from one test to the next.
class PlayerViews : public testing::Test {
 protected:
  /// The file of a spot with a dozen pockets each on As9s4h, with a target that a few iterations reach, after `change`.
  std::string Key(FunctionRef<void(json::object&)> change = [](json::object&) {}) {
    // The round trip through the library's own record gives the key in the form that the library
    // writes, to which `change` then adds its oddities as plain JSON. The record could not hold
    // misspelled members.
    json::value key = json::parse(FromJson<CompoundTaskKeyDto>(spot_.Key).ToString());
    key.as_object()["targetExploitability"] = "3%";
    // Runs after the target is set, so a test can put its own in place of 3%, as the one on range
    // items does with 50%.
    change(key.as_object());
    // The count gives each key a file of its own, key1.json, key2.json and so on, so a test can
    // keep several in use at once.
    return station_.Write("key" + std::to_string(++keys_) + ".json", json::serialize(key));
  }

  // The tests call this for each change instead of keeping the reference, since a member added to
  // the key itself may move the others. It throws if the key has no task object.
  static json::object& Task(json::object& key) { return key["task"].as_object(); }

  Outcome Quandrel(std::vector<std::string> arguments) const { return station_.RunQuandrel(std::move(arguments)); }

  // Expects an empty error text, so a command that warns fails the test here. Tests of warnings
  // call Quandrel with --json themselves. The test goes on after a failed check, and parsing then
  // throws if the output is no JSON.
  json::value QuandrelJson(std::vector<std::string> arguments) const {
    arguments.push_back("--json");
    const Outcome outcome = Quandrel(arguments);
    EXPECT_THAT(outcome, FieldsAre(0, testing::_, "")) << testing::PrintToString(outcome);
    return json::parse(outcome.Output);
  }

  /// The nodes and the memory of the task's tree, as the library builds it without solving.
  json::value Tree(const std::string& key_file) const {
    // Sends the `task` member alone, so locks and the target cannot change the result. A
    // difference between two trees comes from the task.
    std::ifstream file(station_.Folder() / key_file);
    const std::string text(std::istreambuf_iterator<char>(file), {});
    const Outcome outcome =
        Quandrel({"call", "BuildStructureTree", json::serialize(json::parse(text).at("task")), "true"});
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Errors;
    return json::parse(outcome.Output);
  }

  const Spot spot_ = ReferenceSpot("suits-weighted-apart");
  Workstation station_;
  int keys_ = 0;
};

TEST_F(PlayerViews, SaysWhatTheLibraryWouldPassOverAndRefusesItWhenStrict) {
  const std::string careless = Key([](json::object& key) {
    // The comma and the semicolon both part items, so after "j6s+" there are two, KhKs and
    // 50:AhAd, as the message counts them. OOP keeps the hands before the bad item.
    Task(key)["oopRange"] = std::string(Task(key)["oopRange"].as_string()) + ",j6s+,KhKs;50:AhAd";
    // Here the bad item stands first, and a space parts it from the rest. Nothing before it is
    // left to read, so IP has no hand at all, which makes the solve without --strict fail below.
    Task(key)["ipRange"] = "T9s-64s " + std::string(Task(key)["ipRange"].as_string());
    Task(key)["rules"].as_array()[0].as_object()["phase"] = "flop";
    // The member's name in another letter case is accepted, and the message calls it "player".
    // What it complains of is the value "ip".
    Task(key)["rules"].as_array()[1].as_object()["Player"] = "ip";
    key["locks"] = json::parse(R"([{"nodeId": "F", "pockets": {"Overpair": {"strategy": [1, 0]},
                                                               "AcKc,Set": {"strategy": [0, 1]}}}])");
  });
  const std::vector<std::string> oversights{
      R"(OOP's range stops before "j6s+", which is no range item, so the library reads neither it nor the 2 items after it)",
      R"(IP's range stops before "T9s-64s", which is no range item, so the library reads neither it nor the 12 items after it)",
      R"(task.rules #1 has "phase": "flop", which is not Flop, Turn or River)",
      R"(task.rules #2 has "player": "ip", which is not IP or OOP)",
      R"(the lock at F names "Overpair", which is no range, hand category or group, so it locks nothing (did you mean "OverPair"?))",
      R"(the range "AcKc,Set" of the lock at F stops before "Set", which is no range item, so the library does not read it)",
  };
  std::string errors, warnings;
  for (const std::string& oversight : oversights) {
    errors += "quandrel: " + oversight + '\n';
    warnings += "quandrel: warning: " + oversight + '\n';
  }
  // The whole error text is compared, so the oversights must come in this order with nothing
  // between them. Under --strict they lack the word "warning".
  EXPECT_THAT(Quandrel({"solve", careless, "--strict"}), FieldsAre(1, "", errors));
  EXPECT_THAT(Quandrel({"show", careless, "--strict", "--node", "F:c"}), FieldsAre(1, "", errors));
  // Both strict commands stop before anything is solved, so nothing is on disk.
  EXPECT_EQ(station_.SavedSolutions(), 0);

  // Without --strict it solves what the library understood, which is what the warnings say.
  const std::string fixed = Key([](json::object& key) {
    // The same two slips put right: the phase as Flop and the lock's name as OverPair. Its tree
    // shows below that the phase matters once it is read.
    Task(key)["rules"].as_array()[0].as_object()["phase"] = "Flop";
    key["locks"] = json::parse(R"([{"nodeId": "F", "pockets": {"OverPair": {"strategy": [0, 1]}}}])");
  });
  const Outcome warned = Quandrel({"solve", careless});
  // The exit code is 1 although --strict is off, because IP's empty range leaves nothing to solve.
  // The warnings still come first, ahead of that error.
  EXPECT_THAT(warned,
              FieldsAre(1, testing::_, AllOf(testing::StartsWith(warnings), HasSubstr("IP's range has no hand"))));
  // The careless tree has the size of the unchanged key's, so the misspelled phase had no effect.
  // The next line guards this check: the right spelling does change the size, so equal sizes mean
  // something.
  EXPECT_EQ(Tree(careless).at("treeSize"), Tree(Key()).at("treeSize"));
  EXPECT_NE(Tree(careless).at("treeSize"), Tree(fixed).at("treeSize"));

  const std::string only_oop = Key(
      [](json::object& key) { Task(key)["oopRange"] = std::string(Task(key)["oopRange"].as_string()) + ",j6s+,KhKs"; });
  // OOP has 9.4 combos here and in the unchanged key below, so KhKs after the bad item adds
  // nothing. The bad item is at the end of the list, so both players keep hands and the solve
  // succeeds.
  const Outcome solved = Quandrel({"solve", only_oop});
  EXPECT_THAT(solved, FieldsAre(0, HasSubstr("\nOOP     9.4 combos: "), HasSubstr("\"j6s+\"")));
  EXPECT_THAT(Quandrel({"solve", Key()}), FieldsAre(0, HasSubstr("\nOOP     9.4 combos: "), ""));
}

TEST_F(PlayerViews, NamesEveryMemberThatTheLibraryDoesNotReadAndEveryLabelThatStandsForAWeight) {
  using Change = std::function<void(json::object&)>;
  // Each change makes one slip in an otherwise good key. The close misspellings get a suggestion,
  // while "colour" has no near name and gets none. In "5O" the second character is the letter O,
  // not a zero.
  const std::vector<std::pair<Change, std::string>> cases{
      {[](json::object& key) { Task(key)["rake"] = json::parse(R"({"amont": 0.05, "cap": 6})"); },
       R"("amont" in task.rake is no member that the library reads (did you mean "amount"?))"},
      {[](json::object& key) { Task(key)["rules"].as_array()[1].as_object()["phse"] = "Flop"; },
       R"("phse" in task.rules #2 is no member that the library reads (did you mean "phase"?))"},
      {[](json::object& key) { Task(key)["rules"].as_array()[0].as_object()["raiseLimit"] = 2; },
       R"("raiseLimit" in task.rules #1 is no member that the library reads (did you mean "raiseNestingLimit"?))"},
      {[](json::object& key) { key["tsk"] = json::object(); },
       R"("tsk" in the key is no member that the library reads (did you mean "task"?))"},
      {[](json::object& key) { Task(key)["colour"] = "red"; },
       R"("colour" in task is no member that the library reads)"},
      {[](json::object& key) {
         key["locks"] = json::parse(R"([{"nodeId": "F", "pockets": {"KK": {"strategy": [1, 0], "typ": "user"}}}])");
       },
       R"("typ" in locks #1.pockets.KK is no member that the library reads (did you mean "type"?))"},
      {[](json::object& key) { Task(key)["oopRange"] = "50%:AKs,QQ"; },
       R"(OOP's range has "50%:AKs", where the library reads "50%" as a label, so AKs is at full weight; "50%" is no weight: write "50:AKs")"},
      {[](json::object& key) { Task(key)["ipRange"] = "5O:AKs,TT"; },
       R"(IP's range has "5O:AKs", where the library reads "5O" as a label, so AKs is at full weight; "5O" is no weight: write "50:AKs")"},
  };
  // The error text must equal the one sentence, so the slip may not set off a second message.
  for (const auto& [change, oversight] : cases) {
    EXPECT_THAT(Quandrel({"solve", Key(change), "--strict"}), FieldsAre(1, "", "quandrel: " + oversight + '\n'));
  }

  // Without --strict the library solves what it understood, the key in any letter case as it is written.
  const std::string careless = Key([](json::object& key) {
    // "Rake" and "AMOUNT" are known members in another letter case, so only "capp" is reported,
    // and its path repeats "Rake" as the key spells it.
    Task(key)["Rake"] = json::parse(R"({"AMOUNT": 0.05, "capp": 6})");
    Task(key)["ipRange"] = "5O:KcJc," + std::string(Task(key)["ipRange"].as_string());
  });
  EXPECT_THAT(Quandrel({"solve", careless}),
              FieldsAre(0, HasSubstr("\nSolved "),
                        AllOf(HasSubstr("quandrel: warning: \"capp\" in task.Rake is no member"),
                              HasSubstr("quandrel: warning: IP's range has \"5O:KcJc\""))));

  // The library refuses a range of two labels, and the host says which, with or without --strict.
  const std::string two_labels = Key([](json::object& key) { Task(key)["oopRange"] = "AA,KK,75%:QQ"; });
  const std::string refusal =
      R"(quandrel: OOP's range has "75%:QQ", where "75%" is no weight that the library reads, so it takes it for a )"
      R"(label, and refuses a range whose items have different labels: write "75:QQ")"
      "\n";
  EXPECT_THAT(Quandrel({"solve", two_labels}), FieldsAre(1, "", refusal));
  std::ifstream file(station_.Folder() / two_labels);
  // The same key goes straight to the library here, whose own message tells nothing of the item at
  // fault. This shows that the refusal is the library's and the host only explains it.
  EXPECT_THAT(Quandrel({"call", "Calculate", std::string(std::istreambuf_iterator<char>(file), {})}),
              FieldsAre(1, "", HasSubstr("more than one element")));
  // Of the runs above only the careless key was solved. The strict ones and both with two labels
  // ended without a solution.
  EXPECT_EQ(station_.SavedSolutions(), 1);
}

TEST_F(PlayerViews, ReadsEveryFormOfRangeItemThatTheLibraryKnowsWithoutAWord) {
  // A hand named twice keeps its larger weight, so the forms may overlap; 0: names nothing, but is read.
  const std::string items =
      "KdQd QdKd;KQ,KQs,KQo,QQ,TT+,55-22,22-55,A2s-A5s,A5s-A2s,KT+,K2-K5,KTs+,KTo+,Kx,Kxs,Kxo,Tx-Jx,Kx+,"
      "50:QJs,QJo:0.25,0:J2,J5s:0.0,J4:.5,100:7h7d";
  // Four locks name pockets by category, group and range, so their spellings are held to the same
  // test as the range items: under --strict one unknown name would end the run with exit code 1.
  const std::string key = Key([&](json::object& key) {
    Task(key)["oopRange"] = items;
    key["targetExploitability"] = "50%";
    key["locks"] = json::parse(R"([{"nodeId": "F", "runouts": "", "pockets": {"Top Pair": {"strategy": [1]},
      "Flush Draw": {"strategy": [1]}, "High card": {"strategy": [1]}, "QQ+,AKs": {"strategy": [1]}}}])");
  });
  const Outcome outcome = Quandrel({"solve", key, "--strict"});
  // 7h7d is the last item of the list, so its presence shows that reading got to the end. `[^I]*`
  // keeps the match from running on into the line of IP, where a 7h7d would prove nothing.
  EXPECT_THAT(outcome, FieldsAre(0, AllOf(HasSubstr("\nSolved "), ContainsRegex("\nOOP [^I]* (7h7d|7d7h)[ \n]")), ""));

  // What it knows it reads, up to the first item that it does not: the same range without that item's friends.
  const std::string cut = Key([](json::object& key) { Task(key)["oopRange"] = "KK,QQ,AKs+,Axo-Kxo,JJ"; });
  // "AKs+" is the third of five items, so the two that go unread with it are Axo-Kxo and JJ.
  EXPECT_THAT(
      Quandrel({"solve", cut, "--strict"}),
      FieldsAre(
          1, "",
          HasSubstr(
              R"(stops before "AKs+", which is no range item, so the library reads neither it nor the 2 items)")));
}

TEST_F(PlayerViews, PrintsAFlopWrittenWithSpacesAsCards) {
  const std::string spaced = Key([](json::object& key) { Task(key)["flop"] = "As 9s 4h"; });
  EXPECT_THAT(
      Quandrel({"show", spaced, "--node", "F:c"}),
      FieldsAre(0, AllOf(testing::StartsWith("Flop    As 9s 4h   pot 1000,"), HasSubstr("\nLine    As 9s 4h  check\n")),
                ""));
  // The text shows cards with spaces and the JSON joins them. The runout's 2d is added to the
  // three cards of the flop, so the board has four.
  EXPECT_EQ(QuandrelJson({"show", spaced, "--node", "F:c:c", "--runouts", "2d"}).at("board"), "As9s4h2d");
}

TEST_F(PlayerViews, ListsEachComboOfThePlayerToActInTheBoardsSuits) {
  const std::string key = Key();
  // OOP has checked and IP has bet 500, so OOP acts again and can fold, call or go all-in. These
  // are the columns that the text is checked for below.
  const json::value facing = QuandrelJson({"show", key, "--node", "F:c:500b", "--combos"});
  const json::array& combos = facing.at("combos").as_array();
  ASSERT_EQ(facing.at("toAct"), "OOP");
  ASSERT_THAT(combos, Not(IsEmpty()));

  // The library adds them up by starters on its own: a starter of one pocket is that pocket's row.
  std::map<std::string, std::vector<const json::value*>> by_starter;
  for (const json::value& row : combos) {
    const std::string pocket(row.at("pocket").as_string());
    // A pocket is written as rank, suit, rank, suit, so the ranks are at 0 and 2 and the suits at
    // 1 and 3. From "6d5d" this makes 65s, from "9c9d" 99 and from two different ranks and suits a
    // name ending in o.
    const char high = std::max(pocket[0], pocket[2], Stronger), low = std::min(pocket[0], pocket[2], Stronger);
    const std::string starter =
        high == low ? std::string{high, low} : std::string{high, low, pocket[1] == pocket[3] ? 's' : 'o'};
    by_starter[starter].push_back(&row);
    const std::vector<double> frequencies = Numbers(row.at("frequencies"));
    EXPECT_NEAR(std::accumulate(frequencies.begin(), frequencies.end(), 0.0), 1, 1e-5) << pocket;
  }
  const json::object& starters = facing.at("starters").as_object();
  // With as many names on both sides, and each of ours looked up in the library's below, the two
  // sets of starters are the same.
  ASSERT_EQ(by_starter.size(), starters.size());
  double weight = 0;
  for (const auto& [name, rows] : by_starter) {
    const json::value& starter = starters.at(name);
    double combos_of_starter = 0;
    for (const json::value* row : rows) combos_of_starter += Number(row->at("weight"));
    EXPECT_NEAR(combos_of_starter, Number(starter.at("combos")), 1e-6) << name;
    weight += combos_of_starter;
    // The rows of a starter with several pockets cannot be averaged by weight to check its EV,
    // since the library also counts the opponent's combos that each pocket meets. A starter of one
    // pocket needs no average, so its values must agree exactly.
    if (rows.size() > 1) continue;
    EXPECT_EQ(rows[0]->at("ev"), starter.at("ev")) << name;
    EXPECT_EQ(rows[0]->at("equity"), starter.at("equity")) << name;
    EXPECT_EQ(rows[0]->at("frequencies"), starter.at("frequencies")) << name;
  }
  EXPECT_NEAR(weight, Number(facing.at("oop").at("combos")), 1e-5);

  // The text has the same rows, the best first, and says how they are weighted apart from the node.
  const std::string text = Quandrel({"show", key, "--node", "F:c:500b", "--combos"}).Output;
  EXPECT_THAT(text, HasWords("\nCombos OOP's " + std::to_string(combos.size()) +
                             " that get here, the best first A weight is the pocket's combos here. The node's shares, "
                             "EV and equity count each combo by the IP combos that it meets too, so the rows averaged "
                             "by weight can differ from them.\n"));
  const std::vector<std::string> lines = Lines(text);
  const std::regex heading(" +weight +EV +equity +fold +call +all-in 2000");
  // Finds the table by its heading, since the number of lines above it is not fixed.
  const auto header =
      std::ranges::find_if(lines, [&](const std::string& line) { return std::regex_match(line, heading); });
  ASSERT_NE(header, lines.end());
  std::vector<double> evs;
  // Runs to the end of the output, so each line after the heading must be a row and nothing may
  // follow the table.
  for (auto line = header + 1; line != lines.end(); ++line) {
    ASSERT_THAT(*line, testing::MatchesRegex("[2-9TJQKA][cdhs][2-9TJQKA][cdhs] +[01]\\.[0-9]{3} +-?[0-9]+\\.[0-9]{2} "
                                             "+[0-9.]+% +[0-9.]+% +[0-9.]+% +[0-9.]+%"));
    // The EV stands in the ten columns from 14 on, counted from 0, behind the pocket and its
    // weight. `stod` skips the spaces in front of it.
    evs.push_back(std::stod(line->substr(14, 10)));
  }
  EXPECT_EQ(evs.size(), combos.size());
  // Sorted by `greater`, which allows equal EVs side by side.
  EXPECT_TRUE(std::ranges::is_sorted(evs, std::greater<>()));

  // On a turn that a symmetry of suits could stand in for, the pockets are still those of the real board.
  const json::value turn = QuandrelJson({"show", key, "--node", "F:c:c:T", "--runouts", "2d", "--combos"});
  std::set<std::string> pockets;
  for (const json::value& row : turn.at("combos").as_array()) pockets.emplace(row.at("pocket").as_string());
  EXPECT_TRUE(pockets.contains("9c9d") && pockets.contains("6d5d")) << testing::PrintToString(pockets);
  // A pocket that holds a card of the board cannot exist. One would show up here if the suits had
  // been mapped for the board but not for the pockets, or the other way round.
  for (const std::string& pocket : pockets) EXPECT_THAT(pocket, Not(ContainsRegex("2d|As|9s|4h")));
}

TEST_F(PlayerViews, ListsEachCardThatANodeDealsWithTheCardsItStandsFor) {
  const std::string key = Key();
  const json::value dealt = QuandrelJson({"show", key, "--node", "F:c:c", "--by-runout"});
  // A multiset, so that a card listed on two lines counts twice and the size check below notices
  // it.
  std::multiset<std::string> cards;
  const json::value* shared = nullptr;
  for (const json::value& runout : dealt.at("runouts").as_array()) {
    for (const json::value& card : runout.at("cards").as_array()) cards.emplace(card.as_string());
    // Ends as the last line that has more than one card, to be compared card by card below.
    if (runout.at("cards").as_array().size() > 1) shared = &runout;
  }
  // The first node of the street stands for the deal before it.
  const auto cards_of = [](const json::value& shown) {
    std::vector<json::value> lines;
    for (const json::value& runout : shown.at("runouts").as_array()) lines.push_back(runout.at("cards"));
    return lines;
  };
  EXPECT_EQ(cards_of(QuandrelJson({"show", key, "--node", "F:c:c:T", "--by-runout"})), cards_of(dealt));
  // 52 cards less the three of the flop leave 49. The set of the same size rules out a duplicate
  // that hides a missing card.
  EXPECT_EQ(cards.size(), 49);
  EXPECT_EQ(std::set(cards.begin(), cards.end()).size(), 49);
  EXPECT_FALSE(cards.contains("As") || cards.contains("9s") || cards.contains("4h"));
  ASSERT_NE(shared, nullptr);

  // Each card of a line gets what the node itself shows on that card.
  const json::value& first = dealt.at("runouts").as_array().front();
  // One ordinary line and one with several cards, because each card shown costs a run of the host.
  for (const json::value* runout : {&first, shared}) {
    for (const json::value& card : runout->at("cards").as_array()) {
      const json::value turn =
          QuandrelJson({"show", key, "--node", "F:c:c:T", "--runouts", std::string(card.as_string())});
      // EVs are in chips, with a pot of 1000, so they get a wider margin than equities, which lie
      // between 0 and 1.
      for (const char* player : {"oop", "ip"}) {
        EXPECT_NEAR(Number(runout->at(player).at("ev")), Number(turn.at(player).at("ev")), 1e-2) << card;
        EXPECT_NEAR(Number(runout->at(player).at("equity")), Number(turn.at(player).at("equity")), 1e-6) << card;
      }
      EXPECT_THAT(Numbers(runout->at("oop").at("frequencies")),
                  testing::Pointwise(DoubleNear(1e-5), Numbers(turn.at("oop").at("frequencies"))));
    }
  }

  const Outcome text = Quandrel({"show", key, "--node", "F:c:c", "--by-runout"});
  EXPECT_THAT(text,
              FieldsAre(0,
                        AllOf(HasSubstr("\nTurn    49 cards; those that suit symmetry makes alike share a line\n"),
                              ContainsRegex(" +OOP EV +IP EV +OOP eq +IP eq +check +bet 500\nAh +[0-9]+\\.[0-9]{2} "),
                              ContainsRegex("\n2h [^\n]*%   also 2d 2c\n")),
                        ""));
  // The root is a decision of OOP and deals no card, so here the option is an error and not just a
  // warning.
  EXPECT_THAT(Quandrel({"show", key, "--by-runout"}), FieldsAre(1, "", HasSubstr("No card is dealt at F;")));
}

TEST_F(PlayerViews, MarksAPlayerWhoNeverGetsToANodeAndTellsARiversSummaryFromTheRiverSolvedAgain) {
  // The range names every starting hand: the pairs by 22+, then each higher card with all lower
  // ones, down to 32. The strategy [0, 1] puts all of them on the second action, the bet of 500.
  const std::string key = Key([](json::object& key) {
    key["locks"] = json::parse(R"([{"nodeId": "F", "pockets": {
      "22+,A2+,K2+,Q2+,J2+,T2+,92+,82+,72+,62+,52+,42+,32": {"strategy": [0, 1]}}}])");
  });
  // OOP always bets, so checks with no hand, and the library averages its hands' values as if each had checked.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:c"}),
              FieldsAre(0,
                        ContainsRegex("\nOOP +EV +-?[0-9]+\\.[0-9]{2} +equity +[0-9.]+% +0 combos\n        never gets "
                                      "here: its hands' values had they come, each counted alike\nIP +EV "),
                        ""));
  // The other side of the same lock: all of OOP's hands bet, so this node must not be marked.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:500b"}), FieldsAre(0, Not(HasSubstr("never gets here")), ""));
  // Nobody gets to the deal after the checks, so no card has numbers, and none is alike another.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:c:c", "--by-runout"}),
              FieldsAre(0,
                        AllOf(HasSubstr("\nTurn    49 cards, on none of which a player gets to F:c:c, so no card has "
                                        "numbers\n"),
                              Not(HasSubstr("also"))),
                        ""));

  const char* const river =
      "Each line is the summary that the solve kept of its river. A river node shown on its own is that river solved "
      "again from the flop and turn strategies, so its numbers can differ a little.";
  // The turn's 2d is on the board too, so 52 less 4 leaves 48 river cards. The note belongs to
  // rivers alone, as the turn's table in the next check lacks it.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:500b:c:T:c:c", "--runouts", "2d", "--by-runout"}),
              FieldsAre(0, AllOf(HasSubstr("\nRiver   48 cards;"), HasWords(river)), ""));
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:500b:c", "--by-runout"}),
              FieldsAre(0, AllOf(HasSubstr("\nTurn    49 cards;"), Not(HasSubstr("summary"))), ""));
}

TEST_F(PlayerViews, SolvesABatchOfFlopsOneAfterAnotherAndThenAnswersFromDisk) {
  const std::string key = Key();
  // The comma and the semicolon part flops alike.
  const std::vector<std::string> command{"solve", key, "--flops", "Ks7d2c,Th9h8h;5c5d2s"};
  const Outcome first = Quandrel(command);
  ASSERT_THAT(first, FieldsAre(0, testing::_, ""));
  // Each flop is saved as a solution of its own, not the batch as one.
  EXPECT_EQ(station_.SavedSolutions(), 3);
  const std::vector<std::string> lines = Lines(first.Output);
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[0], "Batch   3 flops, pot 1000, 2000 behind");
  EXPECT_THAT(lines[2], testing::MatchesRegex("Flop +OOP EV +IP EV +OOP eq +check +bet 500"));

  // Each line is the flop's own solution, as a solve of that flop alone finds it.
  double average = 0, worst = 0;
  const char* const flops[] = {"Ks7d2c", "Th9h8h", "5c5d2s"};
  // The table sorts a flop's cards, so 5c5d2s is shown as 5d 5c 2s.
  const char* const shown[] = {"Ks 7d 2c", "Th 9h 8h", "5d 5c 2s"};
  for (int i = 0; i < 3; ++i) {
    const json::value alone = QuandrelJson({"show", Key([&](json::object& key) { Task(key)["flop"] = flops[i]; })});
    // The key file is new, but its contents with this flop are those that the batch solved. The
    // host therefore finds the batch's solution instead of solving again.
    EXPECT_TRUE(alone.at("fromDisk").as_bool());
    const std::vector<double> frequencies = Numbers(alone.at("oop").at("frequencies"));
    // Rebuilds the row with the table's widths and rounding, so it must match to the character.
    EXPECT_EQ(lines[3 + i],
              fmt::format("{:<10}{:>10.2f}{:>10.2f}{:>7.1f}%{:>8.1f}%{:>8.1f}%", shown[i],
                          Number(alone.at("oop").at("ev")), Number(alone.at("ip").at("ev")),
                          100 * Number(alone.at("oop").at("equity")), 100 * frequencies[0], 100 * frequencies[1]));
    average += Number(alone.at("oop").at("ev")) / 3;
    // The batch reports the worst of its flops, not their mean, so that "at most" holds for each
    // one.
    worst = std::max(worst, Number(alone.at("exploitabilityRelative")));
  }
  EXPECT_THAT(lines[8], ContainsRegex(fmt::format("^Solved  3 flops, exploitability at most {:.2f}% \\(target 3%\\), "
                                                  "[0-9.]+ s, peak memory [0-9]+ MB$",
                                                  100 * worst)));
  EXPECT_THAT(lines[6], testing::StartsWith(fmt::format("Average   {:>10.2f}", average)));
  // Showing the three flops alone has added no solution.
  EXPECT_EQ(station_.SavedSolutions(), 3);

  const Outcome second = Quandrel(command);
  EXPECT_THAT(second, FieldsAre(0, HasSubstr(", from disk, peak memory "), ""));
  EXPECT_EQ(Lines(second.Output)[4], lines[4]);
  const json::value again = QuandrelJson(command);
  for (const json::value& flop : again.at("flops").as_array()) EXPECT_TRUE(flop.at("fromDisk").as_bool());
  // Sorting the characters lets the board and the flop differ in the order of their cards. Index 1
  // in both also checks that the batch keeps the order given.
  std::string board(again.at("flops").as_array()[1].at("board").as_string()), flop = flops[1];
  std::ranges::sort(board);
  std::ranges::sort(flop);
  EXPECT_EQ(board, flop);

  // The flops on disk are opened while a new one waits behind them in the queue.
  const Outcome longer = Quandrel({"solve", key, "--flops", "Ks7d2c,Th9h8h;5c5d2s,9c8c7c"});
  ASSERT_THAT(longer, FieldsAre(0, HasSubstr("\nSolved  4 flops, "), ""));
  EXPECT_EQ(Lines(longer.Output)[4], lines[4]);
  // Three from before and 9c8c7c, the only one that was new.
  EXPECT_EQ(station_.SavedSolutions(), 4);

  // A flop given again, in any order of its cards, is solved once.
  const std::string repeated = "Ks7d2c,Th9h8h,2cKs7d;Ks7d2c";
  EXPECT_THAT(Quandrel({"solve", key, "--flops", repeated}),
              FieldsAre(0, AllOf(testing::StartsWith("Batch   2 flops, "), HasSubstr("\nSolved  2 flops, ")),
                        "quandrel: warning: --flops has Ks7d2c again as 2cKs7d, and the library solves each flop once\n"
                        "quandrel: warning: --flops has Ks7d2c again, and the library solves each flop once\n"));
  EXPECT_THAT(Quandrel({"solve", key, "--flops", repeated, "--strict"}),
              FieldsAre(1, "", testing::StartsWith("quandrel: --flops has Ks7d2c again as 2cKs7d,")));

  EXPECT_THAT(
      Quandrel({"solve", key, "--flops", "Ks7d2c,Th9h"}),
      FieldsAre(1, "", HasSubstr("quandrel: --flops \"Ks7d2c,Th9h\" has \"Th9h\", fewer than the three cards")));
}

/// The shares of a batch table's row, after its flop or label and its two EVs and OOP's equity; "-" counts 0.
std::vector<double> SharesOf(const std::string& row) {
  std::istringstream stream(row);
  std::vector<std::string> words{std::istream_iterator<std::string>(stream), {}};
  // A card ends in its suit's letter and the label in a letter too, so the first word that ends in
  // a digit is OOP's EV, however many words the flop takes. `isdigit` needs the cast because a
  // negative char is not allowed there.
  const auto first_number = std::ranges::find_if(words, [](const std::string& word) {
    return std::isdigit(static_cast<unsigned char>(word.back())) != 0 && word.find_first_of("shdc") == word.npos;
  });
  std::vector<double> shares;
  // Skips both EVs and the equity. `stod` stops at the percent sign, so "12.5%" counts as 12.5.
  for (auto word = first_number + 3; word < words.end(); ++word) shares.push_back(*word == "-" ? 0 : std::stod(*word));
  return shares;
}

TEST_F(PlayerViews, AveragesEachSizeOfABatchOverAllItsFlops) {
  // Automatic sizes differ from flop to flop, so a flop has no share of another's size.
  std::ifstream file(QUANDREL_SOURCE_FOLDER "/examples/automatic_size.json");
  json::value key = json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
  // Smaller ranges in place of the example's own, for both players, so that two flops are solved
  // with fewer hands.
  Task(key.as_object())["oopRange"] = "TT+,AQs+,AKo";
  Task(key.as_object())["ipRange"] = "JJ-88,AQs,KQs,JTs";
  const Outcome outcome =
      Quandrel({"solve", station_.Write("sized.json", json::serialize(key)), "--flops", "As8s5s,2c2d2h"});
  ASSERT_THAT(outcome, FieldsAre(0, testing::_, ""));
  const std::vector<std::string> lines = Lines(outcome.Output);
  ASSERT_GE(lines.size(), 6);
  ASSERT_THAT(lines[5], testing::StartsWith("Average "));
  const std::vector<double> first = SharesOf(lines[3]), second = SharesOf(lines[4]), average = SharesOf(lines[5]);
  // One share for the check and one for each flop's own bet size, three columns in all.
  ASSERT_EQ(first.size(), 3);
  for (const std::string& row : {lines[3], lines[4]}) EXPECT_THAT(row, ContainsRegex(" -( |$)")) << "a size of each";
  // A size that a flop lacks counts as 0 and still divides by two: 60% on one flop and "-" on the
  // other average to 30%.
  for (size_t i = 0; i < average.size(); ++i) EXPECT_NEAR(average[i], (first[i] + second[i]) / 2, 0.051) << i;
  // Each of the three shares is rounded to a tenth, so each is off by 0.05 at most and their sum
  // by 0.15.
  EXPECT_NEAR(std::accumulate(average.begin(), average.end(), 0.0), 100, 0.15);
}

TEST_F(PlayerViews, SaysWhatAnOptionAddsNothingToAndCountsOneInTheSingular) {
  // A single pocket gives OOP one combo, which is what the checks on the singular need.
  const std::string key = Key([](json::object& key) { Task(key)["oopRange"] = "KcKd"; });
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:c:c", "--combos"}),
              FieldsAre(0, AllOf(HasSubstr("\nOOP     1 combo: KcKd\n"), Not(HasSubstr("\nCombos "))),
                        "quandrel: warning: a card is dealt at F:c:c, so --combos lists no hand; give the card in "
                        "--runouts for the node after it\n"));
  // The node uses 2d as the turn and 3d as the river, so 5c is left over. The warning goes to the
  // error text and leaves the JSON in the output whole.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:c:c:T:c:c:R", "--runouts", "2d3d5c", "--json"}),
              FieldsAre(0, HasSubstr("\"board\":\"As9s4h2d3d\""),
                        "quandrel: warning: --runouts has 5c after the turn and the river, which no node uses\n"));

  EXPECT_THAT(Quandrel({"solve", key}), FieldsAre(0, ContainsRegex("\nOOP +EV [^\n]*% +1 combo\n"), ""));
  // At the first node of a street --by-runout stands for the deal before it, which lists every card of the street.
  EXPECT_THAT(Quandrel({"show", key, "--node", "F:c:c:T", "--runouts", "2d", "--by-runout"}),
              FieldsAre(0, HasSubstr("\nTurn    49 cards;"),
                        "quandrel: warning: --by-runout lists each card that F:c:c deals, so 2d of --runouts is not "
                        "used\n"));

  const Outcome batch = Quandrel({"solve", key, "--flops", "Ks7d2c"});
  EXPECT_THAT(batch,
              FieldsAre(0, AllOf(testing::StartsWith("Batch   1 flop, pot "), HasSubstr("\nSolved  1 flop, ")), ""));
  // A list of nothing but a separator is refused like an empty one, with the option's text quoted
  // as it was given.
  for (const std::string flops : {",", ""}) {
    EXPECT_THAT(Quandrel({"solve", key, "--flops", flops}),
                FieldsAre(1, "", "quandrel: --flops \"" + flops + "\" names no flop, so nothing was solved\n"));
  }
}

TEST_F(PlayerViews, CallsTheTreesMemoryAnEstimateAndGivesThePeakThatTheProcessReached) {
  const std::string key = Key();
  const double estimate = Number(Tree(key).at("memoryRequired"));
  // The service runs apart, so that the only child of the measuring process is the host.
  Workstation::Program service(station_, {station_.Service(), "--port", station_.Port()});
  // Waits for the service's first line before the measured process starts.
  service.AwaitOutput("\n");
  // `ru_maxrss` counts units of 1024 bytes on Linux, hence the factor. It is the largest among the
  // children that have ended, and `run` waits for the host, so the line comes after the host's
  // output. `check=True` turns a failed host into a failed script.
  const std::string measure =
      "import resource, subprocess, sys\n"
      "subprocess.run(sys.argv[1:], check=True)\n"
      "print('maxrss', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)";
  const Outcome outcome = station_.Run({"/usr/bin/python3", "-c", measure, station_.Quandrel(), "solve", key});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Errors;
  // The megabytes here are millions of bytes, rounded up: an estimate of 12.1 million bytes prints
  // as 13 MB.
  EXPECT_THAT(outcome.Output, HasSubstr(fmt::format("\nTree    171 nodes, {:.0f} MB of memory by the library's "
                                                    "cautious estimate\n",
                                                    std::ceil(estimate / 1e6))));
  std::smatch peak, measured;
  ASSERT_TRUE(std::regex_search(outcome.Output, peak, std::regex("\nSolved  [^\n]*, peak memory ([0-9]+) MB\n")));
  ASSERT_TRUE(std::regex_search(outcome.Output, measured, std::regex("\nmaxrss ([0-9]+)\n")));
  // Read before the node is asked for, which takes a little more.
  const double printed = std::stod(peak[1]) * 1e6, most = std::stod(measured[1]);
  // The extra million bytes allow for rounding to whole megabytes. The bound below accepts a peak
  // that grew by up to a quarter after it was read, but not one that misses the solve.
  EXPECT_LE(printed, most + 1e6);
  EXPECT_GE(printed, 0.8 * most);
}

TEST_F(PlayerViews, SaysInOneSentenceThatASolveNeedsMoreMemoryThanThereIs) {
  if (kIsSanitized) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit below";
  // An estimate of hundreds of gigabytes, which no machine here has. The limit keeps a machine that does have them
  // from solving it.
  const std::string key = Key([](json::object& key) {
    const char* const all = "22+,A2+,K2+,Q2+,J2+,T2+,92+,82+,72+,62+,52+,42+,32";
    // Replaces the task as a whole, so nothing of the common spot's flop, ranges or rules remains.
    // The ranges must be set after this.
    Task(key) = json::parse(R"({"flop": "Qh9h4c", "stacks": 10000, "preflopBet": 100, "rules": [
      {"state": "Bet", "actions": ["25%", "50%", "75%", "100%", "150%"]}, {"state": "Raise", "actions": ["3x"]}]})")
                    .as_object();
    Task(key)["oopRange"] = all;
    Task(key)["ipRange"] = all;
  });
  // `ulimit -v` counts units of 1024 bytes, so the limit is about 8.2 GB of address space. Behind
  // the script, `sh -c` takes the host as `$0` and the key as `$1`, and `exec` puts the host in
  // the shell's place under the same limit.
  const Outcome outcome =
      station_.Run({"/bin/sh", "-c", "ulimit -v 8000000; exec \"$0\" solve \"$1\"", station_.Quandrel(), key});
  EXPECT_EQ(outcome.ExitCode, 1);
  // One sentence, which names what each figure counts. The tree's estimate is that of its own line, and holds a margin
  // over the one that the library checks.
  std::smatch tree, refusal;
  ASSERT_TRUE(std::regex_search(outcome.Output, tree,
                                std::regex("\nTree    [0-9]+ nodes, ([0-9.]+) GB of memory by "
                                           "the library's cautious estimate\n")));
  // `regex_match` must cover the whole error text, so a second line or any other message fails the
  // test.
  ASSERT_TRUE(std::regex_match(
      outcome.Errors, refusal,
      std::regex("quandrel: The library did not start the solve: by the estimate that it checks, the solver's data "
                 "need ([0-9.]+) GB, more than the ([0-9.]+) GB of memory available; the tree's ([0-9.]+) GB is a "
                 "cautious estimate of the whole solve \\(QD11\\)\n")))
      << outcome.Errors;
  // Compared as text, so the refusal must print the tree's estimate with the same rounding as the
  // Tree line.
  EXPECT_EQ(refusal[3], tree[1]);
  EXPECT_LT(std::stod(refusal[1]), std::stod(refusal[3]));
  // The refusal makes sense only if the need that it names exceeds the memory that it names.
  EXPECT_GT(std::stod(refusal[1]), std::stod(refusal[2]));
  EXPECT_EQ(station_.SavedSolutions(), 0);
}

}  // namespace
}  // namespace quandrel::harness
