/*
 * Checks the calculator's passes over the betting tree against a slow enumeration of hands.
 * Strategies are filled with a made-up regret that depends on node, action and hand value, and the
 * enumeration uses the same formula, so both sides play alike without sharing stored numbers. A
 * listener records reach and values on one street while a pass runs, and a helper then compares
 * them pocket by pocket. Strategies of a phase have to be created before they can be filled or
 * read. The last tests cover the strategy container itself: starting values, reset, locks and
 * copies.
 */
#include "calculator/cfr_calculator.h"

#include <cmath>
#include <limits>
#include <map>

#include <boost/dynamic_bitset.hpp>
#include <gmock/gmock.h>

#include "calculator/node_values.h"
#include "cards/hand_evaluator.h"
#include "static/work/solver_work.h"
#include "support/static_fixture.h"

namespace quandrel {
namespace {

using testing::ElementsAre;

SolverTask TaskOn(const std::string& flop) { return SmallBettingTask(flop, "50:KK,100:AKs,76s", "25:AA,100:QJs"); }

/// An arbitrary strategy that minds the cards, but not which suit is which.
float RegretOf(int node, int action, HandValue hand) {
  // The remainder applies to the whole product, so for non-negative hand values a regret lies
  // between 1 and 7 and a sum of regrets is never zero. Hand value 100 at node 2, action 1 gives
  // (3 + 2) * 3 = 15, 15 % 7 = 1, regret 2.
  return static_cast<float>(1 + (hand.Value() % 97 + node) * (action + 2) % 7);
}

HandValue HandOf(CardsSet board, Pocket pocket) { return HandEvaluator::Evaluate(board | pocket.Cards()); }

void CreateArbitraryStrategies(StrategyContainer& strategies) {
  const CfrStatic& cfr_static = *strategies.Static();
  for (const Phase phase : kPostflopPhases) strategies.Create(phase);
  for (const Street& street : cfr_static.Streets().Streets()) {
    for (const Owner owner : kOwners) {
      for (const int node : cfr_static.Tree().NodesOf(street.Phase(), owner)) {
        // A view into the container: writing to its rows fills the strategy that the pass will
        // read.
        const CfrPlusStrategy strategy = (*strategies.GetStrategy(street, owner))[node];
        for (int action = 0; action < strategy.ChildrenCount(); ++action) {
          // Column i of a row belongs to the i-th pocket of this street, so the pockets are walked
          // in the street's own order.
          std::ranges::transform(street.Pockets(owner), strategy.Row(action).begin(), [&](Pocket pocket) {
            return RegretOf(node, action, HandOf(street.CommunityCards(), pocket));
          });
        }
      }
    }
  }
}

/// Plays those strategies out for one pair of pockets at a time, card by card.
struct BruteForce {
  const CfrStatic& Static;
  // The player whose values are computed. Only the opponent's reach is multiplied in, never the
  // hero's.
  Owner Hero;
  const TreeFilter& Filter;

  // Regret matching in double precision. Hand value 3 at node 0 with two actions has regrets 7 and
  // 3, so the probabilities are 0.7 and 0.3.
  double Probability(const StructureNode& node, int action, HandValue hand) const {
    double sum = 0;
    for (size_t other = 0; other < node.Children.size(); ++other) sum += RegretOf(node.Index, other, hand);
    return RegretOf(node.Index, action, hand) / sum;
  }

  double Reach(const StructureNode& node, Runouts runouts, Owner owner, Pocket pocket) const {
    double reach = Static.Work()->Range()[owner][pocket];
    for (const auto [parent, action] : node.Ancestors()) {
      // A decision was made on the cards known at the time, so a flop ancestor is evaluated on
      // three cards even when the runouts reach the river.
      const CardsSet board = Static.Work()->Flop() | runouts.ForPhase(parent->Meta.Phase).ToCardsSet();
      if (parent->IsOwnedBy(owner)) reach *= Probability(*parent, action, HandOf(board, pocket));
    }
    return reach;
  }

  // Evaluates both hands once for each new board; Play hands them down unchanged until another
  // card falls.
  double Deal(const StructureNode& node, CardsSet board, Pair<Pocket> pockets) const {
    return Play(node, board, pockets, pockets.Select([&](Pocket pocket) { return HandOf(board, pocket); }));
  }

  // Returns a sum over the remaining boards, not an average, so a fold on the flop counts once for
  // every ordered turn and river.
  double Play(const StructureNode& node, CardsSet board, Pair<Pocket> pockets, Pair<HandValue> hands) const {
    double value = 0;
    if (!Filter.AcceptsNode(node.Index)) return value;
    if (node.Meta.Owner) {
      for (int action = 0; const StructureNode* child : node.Children) {
        value += Probability(node, action++, hands[*node.Meta.Owner]) * Play(*child, board, pockets, hands);
      }
    } else if (board.Count() < 5) {
      // A leaf that ends the betting early stays the current node until the board has five cards;
      // a deal node moves on to its single child.
      const StructureNode& next = node.Meta.IsLeaf() ? node : *node.Children.front();
      for (const Card card : CardsSet::Full - (board | pockets.IP.Cards() | pockets.OOP.Cards())) {
        value += Deal(next, board | card, pockets);
      }
    } else {
      int sign = (hands[Hero] > hands[Opponent(Hero)]) - (hands[Hero] < hands[Opponent(Hero)]);
      // The cards do not matter here: the player who owns the parent made the last action and
      // loses.
      if (node.Meta.Type == StructureType::Static) sign = node.Parent->IsOwnedBy(Hero) ? -1 : 1;
      // Only the matched part of the bets counts: bets of 50 and 20 give 10 + 20 = 30, and a tie
      // gives 0.
      value = sign * (10 + std::min(node.Meta.Bets.IP, node.Meta.Bets.OOP));
    }
    return value;
  }

  // The hero's counterfactual value: every opposing pocket that shares no card with the board or
  // the hero's pocket, weighted by its reach.
  double Value(const StructureNode& node, Runouts runouts, Pocket pocket) const {
    const CardsSet board = Static.Work()->Flop() | runouts.ToCardsSet();
    double value = 0;
    for (const Pocket other : Static.Work()->Range()[Opponent(Hero)].Pockets()) {
      if (!board.Compatible(other) || !pocket.Compatible(other)) continue;
      // The pair lists IP first, so the hero's pocket comes first only when the hero is IP.
      const Pair<Pocket> pockets = Hero == Owner::IP ? Pair<Pocket>{pocket, other} : Pair<Pocket>{other, pocket};
      value += Reach(node, runouts, Opponent(Hero), other) * Deal(node, board, pockets);
    }
    return value;
  }
};

struct Recorder : ICalculatorListener {
  explicit Recorder(Runouts runouts) : Wanted(runouts) {}

  bool Observes(const Street& street) const override { return street.Runouts == Wanted; }
  void OnCumulative(const Street&, int node, Owner, std::span<const float> reach) override {
    Reach[node] = Cumulative(reach);
  }
  void OnCounterfactual(const Street&, int node, Owner, std::span<const float> values) override {
    Values[node] = Counterfactual(values);
  }

  // Compared exactly with the runouts of a street, so these must be the runouts that are solved,
  // not another member of their class.
  Runouts Wanted;
  std::map<int, Cumulative> Reach;
  std::map<int, Counterfactual> Values;
};

/// The pass starts where `start` leads. `code` is a node at which the villain's reach changes.
void ExpectBruteForceValues(const StrategyContainer& strategies, const TreeFilter& filter, Runouts start, Owner hero,
                            const std::string& code, Runouts runouts) {
  SCOPED_TRACE(code + " on " + runouts.ToText());
  const CfrStatic& cfr_static = *strategies.Static();
  // With suit symmetry the runouts may be solved in other suits. The mapper turns cards of the
  // requested suits into those of the representative, and the start and each pocket below must go
  // through it.
  const auto [representative, mapper] = cfr_static.Locate(runouts);
  Recorder recorder(representative);
  CfrCalculator(strategies.Static(), filter)
      .Calculate(strategies, start.Map(mapper), {.Hero = hero, .Listener = &recorder});

  const StructureNode& node = *cfr_static.Tree().NodeByKey(code);
  const Street& street = *cfr_static.Streets().Find(representative);
  // Values are sums over boards, so the error allowed grows with their number: 45 * 44 = 1980
  // ordered runouts from the flop once seven cards are known, 44 rivers from the turn, and 1 on
  // the river.
  const double tolerance = 1e-4 * std::array{1980, 44, 1}[runouts.Count()];
  for (const Pocket pocket : cfr_static.Work()->Range()[hero].Pockets()) {
    // Negative when the street lacks the pocket, which must happen exactly when the pocket shares
    // a card with the board.
    const int position = street.Pockets(hero).IndexOf(mapper.Map(pocket));
    ASSERT_EQ(position >= 0, (cfr_static.Work()->Flop() | runouts.ToCardsSet()).Compatible(pocket));
    if (position < 0) continue;
    // The enumeration keeps the requested suits, so a wrong suit mapping shows up as a difference
    // too.
    const double truth = BruteForce{cfr_static, hero, filter}.Value(node, runouts, pocket);
    EXPECT_NEAR(recorder.Values.at(node.Index)[position], truth, tolerance) << pocket.Text();
  }
  EXPECT_EQ(recorder.Reach.at(node.Index), CalculateCumulative(strategies, node.Meta, Opponent(hero), representative));
}

class PassOnFlop : public testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(PassOnFlop, ValuesAgreeWithPlayingEveryHandOut) {
  StrategyContainer strategies(BuildStatic(TaskOn(std::get<0>(GetParam())), {.SuitSymmetry = std::get<1>(GetParam())}));
  CreateArbitraryStrategies(strategies);
  const TreeFilter all = TreeFilter::Full(0, {});
  const Runouts turn = Runouts::Parse("Jh"), river = Runouts::Parse("JhJd");
  // The passes start on the flop, the turn, the turn and the river. The third is checked on a
  // river below its start, the others where they start.
  ExpectBruteForceValues(strategies, all, {}, Owner::IP, "F:10b", {});
  ExpectBruteForceValues(strategies, all, turn, Owner::OOP, "F:c:10b:c:T", turn);
  ExpectBruteForceValues(strategies, all, turn, Owner::IP, "F:c:c:T:10b:c:R:20b", river);
  ExpectBruteForceValues(strategies, all, river, Owner::OOP, "F:c:c:T:c:c:R", river);
}

// Rainbow, two-tone, monotone, paired and three-of-a-kind flops, each with and without suit
// symmetry: ten cases.
INSTANTIATE_TEST_SUITE_P(Symmetry, PassOnFlop,
                         testing::Combine(testing::Values("9s7d4c", "As9s4c", "Qs9s5s", "8h8d3c", "7s7h7d"),
                                          testing::Bool()));

TEST(Pass, NodesOutsideTheFilterAreWorthNothingInEveryPass) {
  StrategyContainer strategies(BuildStatic(TaskOn("Qs9s5s")));
  CreateArbitraryStrategies(strategies);
  const StructureTree& tree = strategies.Static()->Tree();
  const TreeFilter filter(tree.MetaByKey("F:c:10b:c:T:20b")->Index, {}, tree, TreeFilter::Path::FromRoot);
  // The enumeration asks the same filter and gives a rejected node zero, so the pass has to do the
  // same.
  for (const Owner hero : kOwners) ExpectBruteForceValues(strategies, filter, {}, hero, "F", {});

  const CfrCalculator calculator(strategies.Static(), filter);
  const auto best = [&] {
    return calculator.Calculate(strategies, {}, {.WithBestResponse = true}).Roots.at(0).BestValues;
  };
  // Two passes through one calculator: values left over from the first would make the second
  // differ.
  EXPECT_EQ(best(), best());
}

TEST(Pass, RiverFromKnownReachIsTheRiverOfTheWholePass) {
  SolverTask task = TaskOn("As9s4c");
  task.Stacks = {1000, 1000};
  task.Rules.front().Actions = {"30%", "100%"};  // Enough leaves for several segments.
  StrategyContainer strategies(BuildStatic(task));
  CreateArbitraryStrategies(strategies);
  const CfrStatic& cfr_static = *strategies.Static();
  const Runouts river = Runouts::Parse("Jd2c");
  // Guards the test's own setup: with a single segment the comparison below would not cover how
  // segments are joined.
  ASSERT_GT(CalculatorOperations(cfr_static, TreeFilter::Full(0, {})).For(Phase::River, Owner::IP).Segments.size(), 1);
  ExpectBruteForceValues(strategies, TreeFilter::Full(0, {}), river.Parent(), Owner::IP, "F:20b:c:T", river.Parent());

  const CfrCalculator calculator(strategies.Static());
  // Watches these runouts without mapping them, so they must themselves be a solved street;
  // otherwise the lookups below throw.
  Recorder whole(river);
  calculator.Calculate(strategies, {}, {.Listener = &whole});
  // Starts on the river alone, taking the reach at each root from what the whole pass recorded
  // there.
  const RootCalculatorTarget alone =
      calculator.Calculate(strategies, *cfr_static.Streets().Find(river),
                           [&](int node) { return std::span(whole.Reach.at(node)); }, {.WithBestResponse = true});
  ASSERT_EQ(alone.Roots.size(), cfr_static.Tree().SemiRoots(Phase::River).size());
  for (const auto& root : alone.Roots) {
    // Compared without a tolerance: starting from known reach must not change a single result.
    EXPECT_EQ(root.Values, whole.Values.at(root.Node));
    EXPECT_EQ(root.VillainCumulative, whole.Reach.at(root.Node));
  }
}

TEST(Pass, StopsWhenCancelled) {
  StrategyContainer strategies(BuildStatic(TaskOn("Qs9s5s")));
  for (const Phase phase : kPostflopPhases) strategies.Create(phase);
  const ControlTokenSource source;
  // Cancelled before the pass begins, so this covers a token that is already cancelled on entry.
  source.Cancel();
  EXPECT_THROW(CfrCalculator(strategies.Static()).Calculate(strategies, {}, {.Token = source.Token()}),
               OperationCanceledException);
}

TEST(StrategyContainer, UnbeatenRiverPocketsStartByKeepingTheHandGoing) {
  StrategyContainer strategies(BuildStatic(SmallBettingTask("9s7d4c", "AcAd,3c3d", "KcKd")), {.IsBiased = true});
  strategies.Create(Phase::River);
  const StructureMeta& node = *strategies.Static()->Tree().MetaByKey("F:c:c:T:c:c:R:c");
  const CfrPlusStrategy strategy = strategies.TryGetStrategy(node, Runouts::Parse("2hJh")).value();
  // AcAd beats KcKd, the only opposing pocket, on this board, while 3c3d loses. The unbeaten
  // pocket starts with everything on the second action, the other with an even split.
  EXPECT_THAT(strategy.ToLocalRanges().Rows, ElementsAre(ElementsAre(0.5, 0), ElementsAre(0.5, 1)));

  // Values come action by action: pocket 0 has 3 and 1, hence 3 / 4 and 1 / 4.
  strategy.CopyFrom(std::vector<float>{3, 1, 1, 0});
  EXPECT_THAT(strategy.GetProbabilities(0), ElementsAre(0.75, 0.25));
  strategies.Reset();
  std::vector<float> values(4);
  strategy.CopyValuesTo(values);
  // The bias is the smallest normal float in one cell. Alone in its column it makes the
  // probability 1, yet any ordinary regret outweighs it. The all-zero column reads as an even
  // split.
  EXPECT_THAT(values, ElementsAre(0, 0, 0, std::numeric_limits<float>::min()));

  EXPECT_FALSE(strategies.TryGetStrategy(node, Runouts::Parse("2h")));
  EXPECT_FALSE(strategies.TryGetStrategy(*strategies.Static()->Tree().MetaByKey("F"), {}));
  // Reach depends on the flop and turn decisions, and only the river was created.
  EXPECT_FALSE(CalculateCumulative(strategies, node, Owner::IP, Runouts::Parse("2hJh")));
  EXPECT_THAT([&] { RequireCumulative(strategies, node, Owner::IP, Runouts::Parse("2hJh")); },
              testing::Throws<ArgumentException>(testing::Property(
                  &ArgumentException::what, testing::StartsWith("No access to cumulative " + node.ToString() +
                                                                ", IP, " + Runouts::Parse("2hJh").ToString()))));
}

TEST(StrategyContainer, PrintsProbabilitiesAndChecksSizesOnlyOfLocksThatCopyValues) {
  StrategyContainer strategies(BuildStatic(SmallBettingTask("9s7d4c", "AcAd,3c3d", "KcKd")));
  strategies.Create(Phase::River);
  const StructureMeta& node = *strategies.Static()->Tree().MetaByKey("F:c:c:T:c:c:R:c");
  StrategyStreetContainer& river =
      *strategies.GetStrategy(*strategies.Static()->Streets().Find(Runouts::Parse("2hJh"), Phase::River), *node.Owner);
  const CfrPlusStrategy strategy = strategies.TryGetStrategy(node, Runouts::Parse("2hJh")).value();
  strategy.CopyFrom(std::vector<float>{3, 1, 1, 0});
  EXPECT_EQ(strategy.ToStringMultilined("> "), "> {0.75,1}\n> {0.25,0}\n");

  // Holds one pocket where the node has two. By default a lock copies its values, so the size
  // matters and the lock is refused without touching the strategy.
  const Strategy wrong_size{.RangeSize = 1, .ChildrenCount = 2, .Values = {1, 0}};
  EXPECT_THROW(river.ApplyLock(node.Index, wrong_size), PreconditionException);
  EXPECT_THAT(strategy.ToLocalRanges().Rows, ElementsAre(ElementsAre(0.75, 1), ElementsAre(0.25, 0)));

  Strategy aggregated_only = wrong_size;
  // The values are not read, so their wrong size is accepted: the probabilities stay and the node
  // becomes locked.
  aggregated_only.Type = Strategy::ApplyType::KeepValues;
  aggregated_only.LockMeta.Type = LockMeta::LockType::Full;
  river.ApplyLock(node.Index, aggregated_only);
  const LocalRanges kept = strategies.TryGetStrategy(node, Runouts::Parse("2hJh")).value().ToLocalRanges();
  EXPECT_THAT(kept.Rows, ElementsAre(ElementsAre(0.75, 1), ElementsAre(0.25, 0)));
  EXPECT_TRUE(kept.IsLocked);

  Strategy reset = wrong_size;
  // Resetting does not read the values either. Without the bias every cell becomes zero.
  reset.Type = Strategy::ApplyType::ResetValues;
  river.ApplyLock(node.Index, reset);
  std::vector<float> values(4);
  strategy.CopyValuesTo(values);
  EXPECT_THAT(values, ElementsAre(0, 0, 0, 0));
}

TEST(StrategyContainer, LockedPocketsKeepTheirProbabilitiesThroughAnUpdate) {
  StrategyContainer strategies(BuildStatic(SmallBettingTask("9s7d4c", "KcKd", "3c3d,AcAd")));
  for (const Phase phase : kPostflopPhases) strategies.Create(phase);
  StrategyStreetContainer& flop = *strategies.GetStrategy(strategies.Static()->Streets().Root(), Owner::OOP);
  // Bit 1 is set, so pocket 1 is free and pocket 0 is locked at 0.25 and 0.75. The NaNs would
  // spread into the results if the free pocket's values were used.
  flop.ApplyLock(0, {2, 2, {0.25f, NAN, 0.75f, NAN}, LockMeta::Create(boost::dynamic_bitset<>(2, 0b10))});
  CfrCalculator(strategies.Static()).Calculate(strategies, {}, {.Hero = Owner::OOP, .Update = RegretUpdate()});
  EXPECT_THAT(flop[0].GetProbabilities(0), ElementsAre(0.25, 0.75));
  // From zero regrets the split is even, so the better of two actions lies above the average and
  // the other below; clamping at zero leaves everything on the better one.
  EXPECT_THAT(flop[0].GetProbabilities(1), ElementsAre(0, 1));
  EXPECT_TRUE(flop[0].ToLocalRanges().IsLocked);

  StrategyContainer copy(strategies.Static());
  // Nothing was created in the copy beforehand: selecting a phase brings its strategies over, lock
  // included.
  copy.Select(strategies, Phase::Flop);
  const LocalRanges copied = copy.TryGetStrategy(*copy.Static()->Tree().MetaAt(0), {})->ToLocalRanges();
  EXPECT_EQ(copied.Rows, flop[0].ToLocalRanges().Rows);
  EXPECT_TRUE(copied.IsLocked);
}

}  // namespace
}  // namespace quandrel
