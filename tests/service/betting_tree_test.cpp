/*
 * Checks the betting trees built from solver tasks: which bets each decision offers, how deep the
 * tree goes and which tasks are refused. Each test adds JSON members to a base task from the
 * fixture, builds the tree and finds nodes by their codes. A code spells the path from the root,
 * with c for a check or call, f for a fold, a number and b for a bet, and T or R for a new street.
 * The expected bets fit a starting pot of 100 and 40 already paid from each stack.
 */
#include "service/tree/betting_tree.h"

#include <algorithm>

#include <gmock/gmock.h>

#include "domain/errors/http_response_exception.h"
#include "support/throws.h"
#include "tree_fixture.h"

namespace quandrel {
namespace {

BettingTree TreeWith(const std::string& members) { return BettingTree::Build(TaskWith(members), QuandrelSettings()); }

const BettingNode& NodeAt(const BettingTree& tree, const std::string& code) {
  const std::vector<std::string> codes = tree.Codes();
  // Codes and nodes share their order, so the index of a code is the index of its node. For an
  // unknown code the index equals the size, and at() throws.
  return tree.Nodes.at(std::ranges::find(codes, code) - codes.begin());
}

std::string ActionsAt(const BettingTree& tree, const std::string& code) {
  std::string actions;
  for (const int child : NodeAt(tree, code).Children) {
    actions += (actions.empty() ? "" : " ") + tree.Nodes[child].ActionCode();
  }
  return actions;
}

TEST(BettingTreeTest, ListsAWholeTreeDepthFirst) {
  const BettingTree tree = TreeWith(R"("rules": [{"player": "IP", "phase": "Turn", "actions": ["allin"]}])");
  std::vector<std::string> lines;
  for (const std::string& code : tree.Codes()) {
    const BettingNode& node = NodeAt(tree, code);
    // The kind of the node picks the text, and for a decision that is the player to act.
    const std::string kinds[] = {std::string(ToText(node.Player)), "draw", "showdown", "fold"};
    lines.push_back(code + " " + ToStringSafe(node.Phase) + " " + kinds[static_cast<int>(node.Kind)] + " " +
                    ToStringSafe(node.Bets.OOP) + "/" + ToStringSafe(node.Bets.IP));
  }
  EXPECT_THAT(lines, testing::ElementsAreArray({
                         "F Flop OOP 0/0",
                         "F:c Flop IP 0/0",
                         "F:c:c Flop draw 0/0",
                         "F:c:c:T Turn OOP 0/0",
                         "F:c:c:T:c Turn IP 0/0",
                         "F:c:c:T:c:c Turn draw 0/0",
                         "F:c:c:T:c:c:R River OOP 0/0",
                         "F:c:c:T:c:c:R:c River IP 0/0",
                         "F:c:c:T:c:c:R:c:c River showdown 0/0",
                         "F:c:c:T:c:1000b Turn OOP 0/1000",
                         "F:c:c:T:c:1000b:f Turn fold 0/1000",
                         "F:c:c:T:c:1000b:c Turn showdown 1000/1000",
                     }));
}

// A percentage is taken from the pot after the call. Facing 60b the pot would be 220, and 60% of
// it on top of 60 gives 192b. Facing 192b, "300" would raise by only 108 after a raise of 132, so
// it becomes 324b, while 2.5x gives 480b and 60% of 484 gives 482b. Bets are capped by the smaller
// stack: with 5000 and 240, 200 is left to bet.
TEST(BettingTreeTest, OffersTheBetsWorkedOutByHand) {
  // Half the pot is a bet of 50. Facing it the pot would be 200, so the raise is to 50 + 100 =
  // 150b.
  const std::string half = R"("rules": [{"actions": ["50%"]}], )";
  // The first rule that fits a node decides, even with an empty list, which is why OOP cannot bet
  // on the flop in the first scope case. raiseNestingLimit and pushFoldLimit start again on each
  // street, while raiseGlobalNestingLimit counts raises over the whole hand. noDonkAfterCall takes
  // the bet from OOP on the street after calling IP, but not on the river once the turn was
  // checked through.
  const struct {
    // Rounding keeps three significant digits, so 12.25 becomes 12.3, and whole units from 1000
    // on, so 1234.5 becomes 1235. In the case with small stacks the pot is 0.3 and 0.8 is left,
    // and after a called 0.3b the pot-sized bet is cut to 0.5b.
    std::string Members;
    // With a threshold of 0.6, a turn bet of 300 after 300 on the flop reaches 600 of 1000 and
    // becomes all-in, while 299 stays. The thresholds for one player's bets or raises override the
    // general one. The extra all-in appears when the rest of the stack is at most the given
    // multiple of the pot: 950 / 200 = 4.75 just qualifies for OOP.
    std::vector<std::pair<std::string, std::string>> Actions;
  } cases[] = {
      // The notation. A multiple can only raise, and no raise is smaller than the last increment.
      {R"("rules": [{"actions": ["allin", "300", "2.5x", "60%"]}])",
       {{"F", "c 60b 300b 1000b"},
        {"F:60b", "f c 150b 192b 300b 1000b"},
        {"F:60b:192b", "f c 324b 480b 482b 1000b"},
        {"F:1000b", "f c"},
        {"F:300b:c:T", "c 300b 420b 700b"}}},
      {R"("rules": [{"state": "Bet", "actions": ["50", "50%", "900%", "2000"]}])", {{"F", "c 50b 900b 1000b"}}},
      {R"("stacksArray": [5000, 240], "rules": [{"actions": ["150%"]}])",
       {{"F:150b", "f c 200b"}, {"F:150b:c:T", "c 50b"}}},
      {half + R"("stacks": 40)", {{"F", "c"}, {"F:c:c:T:c:c:R:c", "c"}}},

      // Scopes and limits.
      {R"("rules": [{"player": "OOP", "phase": "Flop", "state": "Bet", "actions": []},
                    {"phase": "Flop", "actions": ["100%"]}, {"player": "IP", "actions": ["25%"]}])",
       {{"F", "c"}, {"F:c", "c 100b"}, {"F:c:100b", "f c 400b"}, {"F:c:c:T", "c"}, {"F:c:c:T:c", "c 25b"}}},
      {R"("rules": [{"raiseNestingLimit": 1, "actions": ["10", "2x"]}, {"actions": ["allin"]}])",
       {{"F:10b", "f c 20b"}, {"F:10b:20b", "f c 1000b"}, {"F:10b:20b:c:T:10b", "f c 20b"}}},
      {R"("rules": [{"state": "Bet", "actions": ["10"]}, {"raiseGlobalNestingLimit": 1, "actions": ["2x"]}])",
       {{"F:10b:20b", "f c"}, {"F:10b:20b:c:T:10b", "f c"}, {"F:10b:c:T:10b", "f c 20b"}}},
      {half + R"("pushFoldLimit": 2)",
       {{"F:50b", "f c 150b"}, {"F:50b:150b", "f c 1000b"}, {"F:50b:150b:c:T", "c 200b"}}},
      {half + R"("noDonkAfterCall": true)",
       {{"F:c:50b:c:T", "c"},
        {"F:c:50b:c:T:c:100b", "f c 300b"},
        {"F:c:50b:c:T:c:c:R", "c 100b"},
        {"F:50b:150b:c:T", "c"},
        {"F:50b:c:T", "c 100b"}}},

      // Rounding, and the noise of binary fractions.
      {R"("stacks": 1400, "rules": [{"state": "Bet", "actions": ["1.2345%", "12.25%", "123.45%", "1234.5%"]}])",
       {{"F", "c 1.23b 12.3b 123b 1235b"}}},
      {R"("betsRounding": false, "rules": [{"state": "Bet", "actions": ["12.345%"]}])", {{"F", "c 12.345b"}}},
      {R"("stacks": 0.9, "preflopBet": 0.1, "deadPot": 0.1, "betsRounding": false, "rules": [{"actions": ["100%", "0.3"]}])",
       {{"F", "c 0.3b"}, {"F:0.3b:c:T", "c 0.3b 0.5b"}}},

      // Thresholds count the earlier streets.
      {R"("allinThreshold": 0.6, "rules": [{"state": "Bet", "actions": ["299", "300"]}])",
       {{"F", "c 299b 300b"}, {"F:300b:c:T", "c 299b 700b"}}},
      {R"("allinThreshold": 0.4, "betAllinThreshold": {"ip": 0.5, "oop": 5}, "raiseAllinThreshold": {"ip": 1, "oop": 0.7},
          "rules": [{"actions": ["100", "700"]}])",
       {{"F", "c 100b 700b"}, {"F:c", "c 100b 1000b"}, {"F:100b", "f c 200b 700b"}, {"F:c:100b", "f c 200b 1000b"}}},
      {half + R"("extraAllinPotForBetThreshold": {"ip": 10, "oop": 4.75})",
       {{"F", "c 50b"}, {"F:c", "c 50b 1000b"}, {"F:50b", "f c 150b"}, {"F:50b:c:T", "c 100b 950b"}}},

      // A modification may stand on a node that another one adds.
      {half + R"("modifications": [{"operation": "Add", "nodeId": "F:20b", "action": "3x"},
                                   {"operation": "Add", "nodeId": "F", "action": "20%"},
                                   {"operation": "Delete", "nodeId": "F:c", "action": "50"}])",
       {{"F", "c 20b 50b"}, {"F:20b", "f c 60b 90b"}, {"F:c", "c"}}},
      {half + R"("roots": {"inputId": "F:c", "outputId": "#"}, "control": {"failAt": 1}, "version": 3)",
       {{"F", "c 50b"}}},
  };
  // One tree serves all the codes of a case. In the modification cases 3x on F:20b gives 60b, and
  // 50% gives 20 + 70 = 90b, although F:20b itself is added by a later entry.
  for (const auto& [members, actions] : cases) {
    const BettingTree tree = TreeWith(members);
    for (const auto& [code, expected] : actions)
      EXPECT_EQ(ActionsAt(tree, code), expected) << code << " of " << members;
  }
}

// With 100 left to bet, 125% is cut to 100 and meets the bet that 100% gives. The two become one
// child, which keeps the earlier text. A check comes from no action and has an empty one.
TEST(BettingTreeTest, ABetKeepsTheFirstActionThatGaveIt) {
  const BettingTree tree = TreeWith(R"("stacks": 140, "rules": [{"actions": ["125%", "100%", "50%"]}])");
  EXPECT_EQ(NodeAt(tree, "F:50b").CreatedWith, "50%");
  EXPECT_EQ(NodeAt(tree, "F:100b").CreatedWith, "125%");
  EXPECT_EQ(NodeAt(tree, "F:c").CreatedWith, "");
}

TEST(BettingTreeTest, RefusesAnUnreadableActionByName) {
  for (const std::string action : {"Auto", "pot", "", "%", "0%", "-5", "NaN%", "infx", "1e3", "50% ", "500b"}) {
    // The first rule fits every node, so the second is never applied. Its actions still have to be
    // readable.
    const std::string unused_rule = R"("rules": [{"actions": []}, {"actions": [")" + action + R"("]}])";
    EXPECT_THAT([&] { TreeWith(unused_rule); }, FailsWith<ArgumentException>('"' + action + '"'));
  }
}

// A modification needs a decision to stand on. F:7b does not exist and F:c:c is a draw, so both
// are refused. After the all-in F:1000b no further bet can be added, and a check cannot be
// deleted.
TEST(BettingTreeTest, RefusesWhatItCannotBuild) {
  const auto modified = [](const std::string& operation, const std::string& code, const std::string& action) {
    return R"("rules": [{"actions": ["allin"]}], "modifications": [{"operation": ")" + operation + R"(", "nodeId": ")" +
           code + R"(", "action": ")" + action + R"("}])";
  };
  const std::pair<std::string, std::string> cases[] = {
      {R"("lines": ["F:c"])", "lines"},
      {R"("rules": [{"state": "Bet", "actions": ["2x"]}])", "no bet to multiply"},
      {R"("rules": [{"actions": ["0.0000001"]}])", "a millionth"},
      {R"("stacks": 1e300)", "Stacks"},
      {R"("allinThreshold": 0.1)", "AllinThreshold"},
      {R"("betAllinThreshold": {"ip": "NaN"})", "BetAllinThreshold"},
      {R"("modifications": [{"action": "50%"}])", "NodeId"},
      {modified("Add", "F:7b", "50%"), "no decision \"F:7b\""},
      {modified("Add", "F:c:c", "50%"), "no decision \"F:c:c\""},
      {modified("Add", "F:1000b", "50%"), "all-in"},
      {modified("Add", "F", "2x"), "no bet to multiply"},
      {modified("Delete", "F", "50%"), "no bet \"50%\""},
      {modified("Delete", "F", "c"), "\"c\""},
  };
  for (const auto& [members, reason] : cases) {
    EXPECT_THAT([&members = members] { TreeWith(members); }, FailsWith<Failure>(reason)) << members;
  }
}

TEST(BettingTreeTest, StopsAtTheLimitsOfSizeAndDepth) {
  const auto overflows = [](const std::string& reason) {
    return testing::Throws<HttpResponseException>(
        testing::Field(&HttpResponseException::Content,
                       testing::FieldsAre("QD06", testing::_, testing::Optional(testing::HasSubstr(reason)))));
  };
  QuandrelSettings settings;
  // Without rules there are only checks, with three nodes on each of three streets. A limit of 9
  // lets this tree pass and a limit of 8 does not, so the limit itself is still allowed.
  settings.StructureTreeSizeLimit = 9;
  EXPECT_EQ(BettingTree::Build(TaskWith(""), settings).Nodes.size(), 9);
  settings.StructureTreeSizeLimit = 8;
  EXPECT_THAT([&] { BettingTree::Build(TaskWith(""), settings); }, overflows("8 nodes"));
  // Each raise adds the smallest step of 1, so a stack this deep would give an almost endless
  // line. The limit of 100 actions ends it.
  EXPECT_THAT([] { TreeWith(R"("stacks": 1e12, "rules": [{"actions": ["1"]}])"); }, overflows("100 actions"));
}

}  // namespace
}  // namespace quandrel
