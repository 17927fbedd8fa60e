/*
 * Checks that the host's views of one solution, by node, by card, by range and by bucket, agree
 * with each other. The fixture builds a key, has it solved and hands back a SolutionReader bound
 * to the player and the solution's id, through which most views are asked for. Locked keys make
 * separate solves comparable, a stopped solve answers from its solver, and a restarted host
 * answers from what it kept.
 */
#include "cards/hand_categories.h"
#include "cards/hand_evaluator.h"
#include "domain/api/get_buckets.h"
#include "domain/api/get_structure_ranges.h"
#include "domain/api/solver_static.h"
#include "solution_reader.h"

namespace quandrel::harness {
namespace {

using testing::UnorderedElementsAre;

constexpr double kRounding = 1e-4;
// IP is to act here, after OOP's check on the turn; at the river node below it is OOP. Reading a
// node takes one runout card on the turn and two on the river, while the views by card take one
// fewer.
constexpr char kTurnNode[] = "F:c:500b:c:T:c";
constexpr char kRiverNode[] = "F:c:c:T:c:c:R";

class ViewsTest : public HostTest {
 protected:
  SolutionReader Solve(const CompoundTaskKeyDto& key) { return {player_, player_.Solve(key).Id}; }

  /// Every decision is locked, each made hand in its own way. Two free solves that round differently drift apart
  /// wherever a pocket is indifferent; these do not.
  CompoundTaskKeyDto LockedKey(const std::string& flop) {
    CompoundTaskKeyDto key = SymmetricKey(flop);
    key.Locks.emplace();
    // The locks need node ids, so the tree is built from the task before any lock is filled in.
    const auto nodes = player_.Call("BuildStructureTree", {*key.Task, 0}).As<SolverTreeDto>().Nodes.value();
    std::map<int, int> action_counts;
    // Each node adds one to its parent, which gives the parent's number of actions. Nodes with
    // fewer than two, such as the ends of the tree, leave no choice to lock.
    for (const auto& node : nodes) ++action_counts[node->Parent];
    for (const auto& node : nodes) {
      if (action_counts[node->Index] < 2) continue;
      auto& pockets = key.Locks->emplace_back(LockEntryDto{node->NodeId})->Pockets.emplace();
      for (const std::string_view hand : HandCategories::MadeHandStaticOrder) {
        // The size grows with each hand, so neighbouring hands differ, and the result stays
        // between 1/8 and 7/8, so the first action is never pure. The third hand at node 9 gets (2
        // + 9) % 7 + 1 = 5, or 0.625.
        const double first_action = static_cast<double>((pockets.size() + node->Index) % 7 + 1) / 8;
        pockets.emplace_back(hand, PocketEntryDto{std::vector{first_action}});
      }
    }
    return key;
  }

  /// A solve that is stopped on its way, so its solver answers.
  SolutionReader SolveForAWhile(CompoundTaskKeyDto key) {
    key.TargetExploitability = "0.0000001%";
    const Guid id = player_.Begin("Calculate", {key});
    // The tiny target keeps the solve from ending by itself, and the wait gives it some time to
    // play before it is stopped. The caller may read it only once it is Ready.
    player_.Await(id, [](const HistoryRecordDto& entry) { return entry.Time > 3; });
    player_.Call("Stop", {id});
    player_.Await(id, "Ready");
    return {player_, id};
  }

  /// The frequency of the action that leads to each node.
  static std::map<std::string, double> Frequencies(const SolutionReader& solution, const std::string& runouts,
                                                   bool runouts_mode) {
    const auto nodes = solution.Player.Call("GetSolverStatic", {solution.Id}).As<SolverStaticDto>().Nodes.value();
    const auto ranges =
        solution.Player.Call("GetStructureRanges", {GetStructureRangesApi::Input{solution.Id, runouts, runouts_mode}})
            .As<GetStructureRangesApi::Result>();
    std::map<std::string, double> frequencies;
    // The probabilities are listed by node index, so the static tree is needed to find them by
    // node id.
    for (const auto& node : nodes) frequencies[node->NodeId.value()] = ranges.Probabilities.value().at(node->Index);
    return frequencies;
  }

  /// The library's averages for a card must be those that the service makes of the pockets.
  static void ExpectCardsMatchNodes(const SolutionReader& solution, const Place& place, size_t count) {
    const auto cards = solution.Cards(place);
    EXPECT_EQ(cards.IP.size(), count);
    // Each card is appended to the place's runouts, "2h" and "Qh" making "2hQh", so none of these
    // may already lie on a board that is passed in.
    for (const std::string card : {"Qh", "Qd", "3s", "Ac"}) {
      SCOPED_TRACE(place.Runouts + card);
      const Pair<Side> node = solution.Node({place.Node, place.Runouts + card});
      for (const Owner player : kOwners) ExpectSameValues(cards[player].at(card), node[player].Total, kRounding);
    }
  }
};

TEST_F(ViewsTest, SuitSymmetryChangesNoRow) {
  Machine plain_machine;
  // Written before the host is created on this machine, so that it starts with symmetry off.
  plain_machine.WriteSettings(R"({"Quandrel":{"SuitSymmetry":false}})");
  const Host plain_host(plain_machine);
  const Player plain_player(plain_host, plain_machine.SessionOf());

  // None of the runouts is solved as it stands, and on the monotone flop three suits take each other's places.
  for (const auto& [flop, turn, river] :
       {std::tuple("9s7s2c", "Qh", "Jd"), {"9h9d4c", "Qh", "3h"}, {"9s7s2s", "Qd", "Jh"}}) {
    const CompoundTaskKeyDto key = LockedKey(flop);
    const SolutionReader symmetric = Solve(key);
    const SolutionReader plain{plain_player, plain_player.Solve(key).Id};
    for (const Place& place : {Place{kTurnNode, turn}, {kRiverNode, std::string(turn) + river}}) {
      SCOPED_TRACE(testing::Message() << flop << ' ' << place);
      ExpectSameNode(symmetric.Node(place), plain.Node(place), kRounding);
      const auto cards = symmetric.Cards(place);
      // Going through the plain solution's cards makes at() throw for any card that the symmetric
      // one leaves out.
      for (const auto plain_cards = plain.Cards(place); const auto& [card, data] : plain_cards.OOP) {
        ExpectSameValues(cards.OOP.at(card), data, kRounding);
      }
    }
  }
}

TEST_F(ViewsTest, AFlushDrawShowsInItsRealSuit) {
  const Side two_tone = Solve(LockedKey("9s7s2c")).Node({kTurnNode, "3h"}).OOP;
  EXPECT_THAT(two_tone.Categories.at("Flush Draw"), testing::IsSupersetOf({"AsKs", "AsQs"}));
  // AsKs has four spades with the flop's two, while AhKh has only three hearts, so the draw must
  // be worth clearly more.
  EXPECT_GT(two_tone.Pockets.at("AsKs").Equity, two_tone.Pockets.at("AhKh").Equity + 0.1);

  // The turn is solved as a diamond.
  const SolutionReader paired = Solve(LockedKey("9h9d4c"));
  // With 9h and 2h on the board, two hearts in hand make four. AdKd finds only 9d and has no such
  // draw.
  const Side turn = paired.Node({kTurnNode, "2h"}).OOP;
  EXPECT_THAT(turn.Categories.at("Flush Draw"), UnorderedElementsAre("AhKh", "AhQh", "QhJh"));
  EXPECT_GT(turn.Pockets.at("AhKh").Equity, turn.Pockets.at("AdKd").Equity + 0.1);
  const Side river = paired.Node({kRiverNode, "2h3h"}).OOP;
  EXPECT_THAT(river.Categories.at("A-high flush"), UnorderedElementsAre("AhKh", "AhQh"));
  // An equity of exactly 1 means that nothing in IP's range beats or ties this flush.
  EXPECT_EQ(river.Pockets.at("AhKh").Equity, 1);
}

TEST_F(ViewsTest, TheViewsOfALiveSolveAgree) {
  const SolutionReader live = SolveForAWhile(SymmetricKey("9h9d4c"));
  // The flop leaves 52 - 3 = 49 cards for the turn, and a dealt turn leaves 48 for the river.
  ExpectCardsMatchNodes(live, {kTurnNode, ""}, 49);
  ExpectCardsMatchNodes(live, {kRiverNode, "2h"}, 48);
  EXPECT_EQ(live.Ask("GetAggregatedRunoutsInfo", {"F:c:c:T:c:c", "2h"}),
            live.Ask("GetAggregatedRunoutsInfo", {kRiverNode, "2h"}));

  const auto frequencies = Frequencies(live, "2hQh", /*runouts_mode=*/false);
  for (const Place& place : {Place{"F", ""}, {kTurnNode, "2h"}, {kRiverNode, "2hQh"}}) {
    const Pair<Side> node = live.Node(place);
    // Only the player to act has probabilities. The check is the first action at these places, and
    // it leads to the child ending in ":c".
    const auto& expected = (node.IP.Total.Probabilities ? node.IP : node.OOP).Total.Probabilities.value();
    EXPECT_NEAR(frequencies.at(place.Node + ":c"), expected.front(), kRounding) << place;
  }
  // No action leads to the root, and a single card does not reach a river node, so neither has a
  // frequency.
  EXPECT_TRUE(std::isnan(frequencies.at("F")));
  EXPECT_TRUE(std::isnan(Frequencies(live, "2h", /*runouts_mode=*/false).at(kRiverNode + std::string(":c"))));
}

TEST_F(ViewsTest, AFileKeepsEveryTurnAndTheSummaryOfEveryRiver) {
  const SolutionReader solution = Solve(SymmetricKey("9h9d4c"));
  const Reply rivers = solution.Ask("GetAggregatedRunoutsInfo", {kRiverNode, "2h"});
  // The solution must be kept before the restart, or there might be nothing for CalculateHistory
  // to load.
  machine_.AwaitKept(std::span(&solution.Id, 1));
  host_.Restart();
  player_.Await(player_.Begin("CalculateHistory", {solution.Id, 0}));

  ExpectCardsMatchNodes(solution, {kTurnNode, ""}, 49);
  EXPECT_EQ(solution.Ask("GetAggregatedRunoutsInfo", {kRiverNode, "2h"}), rivers);

  // Node information solves the river again, from the same ranges.
  const auto cards = solution.Cards({kRiverNode, "2h"});
  EXPECT_EQ(cards.OOP.size(), 48);
  for (const std::string card : {"Qh", "Qd"}) {
    const Pair<Side> node = solution.Node({kRiverNode, "2h" + card});
    for (const Owner player : kOwners) {
      EXPECT_NEAR(cards[player].at(card).Equity, node[player].Total.Equity, kRounding);
      // Equity follows from the ranges alone, but the strategy comes from a new solve of the
      // river, so Ev gets a much wider tolerance.
      EXPECT_NEAR(cards[player].at(card).Ev, node[player].Total.Ev, 10);
    }
    // In runouts mode the frequencies come from the summary instead of a new solve, so they are
    // compared exactly.
    EXPECT_EQ(Frequencies(solution, "2h" + card, /*runouts_mode=*/true).at(kRiverNode + std::string(":c")),
              cards.OOP.at(card).Probabilities.value().front());
    EXPECT_EQ(cards.IP.at(card).Probabilities, cards.OOP.at(card).Probabilities) << "the summary's, for both";
  }
}

TEST_F(ViewsTest, BucketsRankTheHostsPocketsOnTheHostsBoard) {
  const Guid id = Solve(LockedKey("9h9d4c")).Id;
  const auto pockets = player_.Call("GetSolverStatic", {id}).As<SolverStaticDto>().OOPPockets.value();
  const auto buckets = player_.Call("GetBuckets", {GetBucketsApi::Input{id, kRiverNode, "OOP", "Qh3h"}})
                           .As<GetBucketsApi::Result>()
                           .Buckets.value();
  ASSERT_EQ(buckets.size(), pockets.size());

  const CardsSet board = CardsSet::Parse("9h9d4cQh3h");
  // Ordered by bucket, so the last check reads hand values from the lowest bucket up. A negative
  // bucket marks a pocket that shares a card with the board, and such pockets are left out.
  std::map<int, HandValue> values;
  for (size_t i = 0; i < pockets.size(); ++i) {
    const CardsSet pocket = CardsSet::Parse(pockets[i]);
    EXPECT_EQ(buckets[i] >= 0, board.Compatible(pocket)) << pockets[i];
    if (buckets[i] >= 0) values[buckets[i]] = HandEvaluator::Evaluate(board | pocket);
  }
  EXPECT_TRUE(std::ranges::is_sorted(values, {}, [](const auto& item) { return item.second; }));
}

TEST_F(ViewsTest, APlaceThatTheGameLacksIsRefused) {
  const SolutionReader solution = Solve(LockedKey("9s7s2c"));
  const struct {
    const char* Export;
    Place Where;
    const char* Reason;
  } cases[] = {
      {"GetAggregatedNodeInfo", {"F:7b", ""}, "value is null: node"},
      {"GetAggregatedNodeInfo", {kRiverNode, "3h"}, "3h does not reach the River"},
      {"GetAggregatedNodeInfo", {kTurnNode, "9s"}, "9s cannot be dealt"},
      {"GetAggregatedNodeInfo", {kRiverNode, "3h3h"}, "3h|3h cannot be dealt"},
      {"GetAggregatedRunoutsInfo", {"F:7b", ""}, "value is null: node"},
      {"GetAggregatedRunoutsInfo", {"F:c", ""}, "Unsupported for flop nodes"},
      {"GetAggregatedRunoutsInfo", {kRiverNode, ""}, "value is null: runoutsRaw.Turn"},
      {"GetAggregatedRunoutsInfo", {kRiverNode, "2c"}, "2c cannot be dealt"},
      {"GetStructureRanges", {"", "2c"}, "2c cannot be dealt"},
      {"GetBuckets", {"F", ""}, "value is null: player"},
  };
  for (const auto& [name, place, reason] : cases) EXPECT_THAT(solution.Ask(name, place), FailedWith(reason)) << name;
  // A Place names no player, so GetBuckets in the table already stops at that. With a player
  // given, the missing turn card is what gets refused.
  EXPECT_THAT(player_.Call("GetBuckets", {GetBucketsApi::Input{solution.Id, kTurnNode, "IP"}}),
              FailedWith("does not reach the Turn"));
}

}  // namespace
}  // namespace quandrel::harness
