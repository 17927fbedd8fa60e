/*
 * Tests how automatic flop bet sizes are chosen, written into the rules and built into a betting
 * tree. The first tests check the separate steps on small inputs: weights over candidate amounts
 * go into a chooser, and resolved sizes are merged into the rules behind the marker that asked for
 * them. The AutoBuilder tests take the whole path through AutoBuilderActivity and compare its log,
 * the child nodes of the tree and the rules in the builder's task, which must agree. Throughout,
 * the first usable rule that matches a player decides, so the order of rules matters.
 */
#include <chrono>
#include <memory>

#include "cards/range_notation.h"
#include "engine/activity/activity_fixture.h"
#include "engine/activity/cfr_solver_simple_activity.h"
#include "engine/sizing/auto_builder_activity.h"
#include "engine/sizing/map_by_suits.h"
#include "engine/sizing/sizing_chooser.h"
#include "solver/cfr_solver.h"
#include "support/throws.h"
#include "utilities/concurrency/completion.h"

namespace quandrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Sizes = std::vector<std::string>;

// An empty player makes the rule serve both players.
RaiseRule FlopBets(std::optional<Owner> player, Sizes actions) {
  return {.Player = player, .State = RuleState::Bet, .Phase = Phase::Flop, .Actions = std::move(actions)};
}

// The rule is taken by value, so the caller's rule keeps its own limit. The tests use 0, which
// spends a rule at once, and 1, which leaves it readable for the first bet.
RaiseRule Limited(RaiseRule rule, int street_limit) {
  rule.RaiseNestingLimit = street_limit;
  return rule;
}

TEST(TreeSizeingChooser, CoversTheWeightWithFewAmounts) {
  const TreeSizeingChooser single{.Amounts = {0.5f}, .Amount = 1, .Weights = {1}, .SideBonus = 0.3f};
  // The score acts as a cost, so the lowest wins. With no amount taken the weight of 1 stays
  // uncovered and SideBonus brings it to 1.3. With the one amount taken nothing is uncovered and
  // only the default StepCost of 0.05 remains.
  EXPECT_FLOAT_EQ(single.Choose(0, 1).Score, 1.3f);
  EXPECT_FLOAT_EQ(single.Choose(1, 1).Score, 0.05f);
  EXPECT_THAT([&] { single.Choose(-1); }, FailsWith("count"));

  // Either amount covers half of the other, and the earlier one wins the tie.
  TreeSizeingChooser pair{.Amounts = {1, 2}, .Amount = 1, .Weights = {0.25f, 0.25f}, .StepCost = 0.125f};
  // At base 1, one amount leaves 0.25 / 2 = 0.125 uncovered and costs a step of 0.125, together
  // 0.25. Taking both leaves nothing uncovered but costs two steps, also 0.25, and the single
  // amount is kept.
  EXPECT_THAT(pair.Choose(2, 1).Indices, ElementsAre(0));
  EXPECT_FLOAT_EQ(pair.Choose(2, 1).Score, 0.25f);
  // Here a step costs 0.0625. One amount scores 0.125 + 0.0625 = 0.1875 and both score 2 * 0.0625
  // = 0.125, so both are taken.
  EXPECT_THAT(pair.Choose(2).Indices, ElementsAre(0, 1)) << "half the base makes a step half as dear";
  pair.Important = {false, true};
  EXPECT_THAT(pair.Choose(2, 1).Indices, ElementsAre(1));
  EXPECT_THAT(pair.Choose(1, 1).Indices, ElementsAre(0)) << "a choice of the full count is free of the flags";

  // The two heaviest weights are picked and returned as ascending indices.
  EXPECT_THAT((TreeSizeingChooser{.Weights = {0.2f, 0.5f, 0.5f}}.CreateSteps(2)), ElementsAre(1, 2));
  EXPECT_EQ(single.ToString(),
            "TreeSizeingChooser{Amounts={0.5}, Amount=1, Weights={1}, Slope=2, StepCost=0.05, "
            "SideBonus=0.3, Important=null, Verbose=False}");
  EXPECT_THAT(pair.ToString(), testing::EndsWith(", Important={False,True}, Verbose=False}"));
}

// Chosen holds indices into the amounts 1, 3 and 9, not the amounts themselves. The weights 0.1,
// 0.2, 0.5 show how the markers differ: Auto finds the single peak at index 2, while Auto2 adds
// the next heaviest, index 1.
TEST(SizingChooser, KeepsASizeForEachPeak) {
  struct Case {
    std::string Marker;
    std::vector<float> Weights;
    std::vector<int> Chosen;
  };
  // In the first case 0.5 and 0.4 both stand well above the 0.1 between them, so both ends are
  // kept. Auto1 on similar weights keeps just the heavier end.
  const Case cases[] = {{"Auto", {0.5f, 0.1f, 0.4f}, {0, 2}},
                        {"Auto", {0.5f, 0.01f, 0.09f}, {0}},    // The second maximum is too low for a peak.
                        {"Auto", {0.31f, 0.28f, 0.3f}, {0}},    // The first peak hides the second.
                        {"Auto", {0.3f, 0.28f, 0.3f}, {0, 2}},  // One peak, but the largest amount is a favourite.
                        {"Auto", {0.1f, 0.2f, 0.5f}, {2}},      // It is the one chosen anyway.
                        {"Auto", {0, 0, 0}, {}},
                        {"Auto1", {0.4f, 0.1f, 0.5f}, {2}},
                        {"Auto2", {0.1f, 0.2f, 0.5f}, {1, 2}}};
  for (const auto& [marker, weights, chosen] : cases) {
    const TreeSizeingChooser input{.Amounts = {1, 3, 9}, .Weights = weights};
    EXPECT_EQ(SizingChooser::ForMarker(marker)->Choose(input), chosen) << marker << ToStringSafe(weights);
  }
  // No candidates give an empty choice instead of a failure, and an unknown marker gives no
  // chooser.
  EXPECT_THAT(SizingChooser{}.Choose({}), IsEmpty());
  EXPECT_FALSE(SizingChooser::ForMarker("Auto3"));
}

TEST(AutoRules, ShowTheResolvedSizesAfterTheirMarkers) {
  const RaiseRule other{.Actions = {"60%"}};
  const auto key = [](std::vector<RaiseRule> rules) { return CompoundTaskKey{.Task = SolverTask{.Rules = rules}}; };
  const CompoundTaskKey requested = key({FlopBets(std::nullopt, {"Auto", "33%"}), other});
  // The resolved OOP rule repeats 33%, which the request names itself, and holds 75% twice. Only
  // what the marker added goes into its parentheses, each size once, so OOP shows Auto(75%,125%)
  // while IP, which gained nothing, shows Auto().
  const CompoundTaskKey resolved =
      key({FlopBets(Owner::IP, {"33%"}), FlopBets(Owner::OOP, {"33%", "75%", "125%", "75%"}), other});
  const std::optional<CompoundTaskKey> merged = MergeResolvedRules(requested, resolved);
  EXPECT_EQ(merged,
            key({FlopBets(Owner::IP, {"Auto()", "33%"}), FlopBets(Owner::OOP, {"Auto(75%,125%)", "33%"}), other}));
  // Parentheses mark a marker as resolved, even when empty, so the merged task asks for no further
  // sizing.
  EXPECT_TRUE(HasAutoSizing(requested.Task));
  EXPECT_FALSE(HasAutoSizing(merged->Task));
  EXPECT_EQ(MergeResolvedRules(requested, std::nullopt), requested);

  // Each automatic rule once for each player that reads it, with the sizes of the rule read in its place.
  const RaiseRule spent = Limited(FlopBets(Owner::OOP, {"50%"}), 0);
  // The first rule is spent, so OOP's flop bets come from the second, and 33% lands there. Reading
  // the first rule instead would put its 50% into the marker.
  const CompoundTaskKey behind = key({spent, FlopBets(Owner::OOP, {"Auto1"}), other});
  EXPECT_EQ(MergeResolvedRules(behind, key({spent, FlopBets(Owner::OOP, {"33%"}), other})),
            key({spent, FlopBets(Owner::OOP, {"Auto1(33%)"}), other}));
  // IP is served by its own rule, so the rule for both players narrows to OOP in the result.
  const CompoundTaskKey beside = key({FlopBets(Owner::IP, {"50%"}), FlopBets(std::nullopt, {"Auto"}), other});
  EXPECT_EQ(MergeResolvedRules(beside, key({FlopBets(Owner::IP, {"50%"}), FlopBets(Owner::OOP, {"75%"}), other})),
            key({FlopBets(Owner::IP, {"50%"}), FlopBets(Owner::OOP, {"Auto(75%)"}), other}));

  // Expansion splits a rule for both players into one for each player who reads it, here OOP
  // alone, and leaves the marker unresolved.
  EXPECT_EQ(ExpandAutoRules(beside.Task->Rules),
            (std::vector{FlopBets(Owner::IP, {"50%"}), FlopBets(Owner::OOP, {"Auto"}), other}));
  const std::vector<RaiseRule> turn{{.State = RuleState::Bet, .Phase = Phase::Turn, .Actions = {"Auto"}}};
  EXPECT_THAT([&] { ExpandAutoRules(turn); }, FailsWith("Turn <> Flop: rule.Phase"));
}

TEST(AutoRules, AreRefusedWhereNoSizingReadsThem) {
  const RaiseRule turn{.State = RuleState::Bet, .Phase = Phase::Turn, .Actions = {"33%", "Auto1"}};
  const RaiseRule raises{.State = RuleState::Raise, .Phase = Phase::Flop, .Actions = {"Auto"}};
  const RaiseRule anywhere{.Actions = {"Auto2"}};
  const RaiseRule others{.Actions = {"60%"}};
  const RaiseRule bets{.State = RuleState::Bet, .Actions = {"66%"}};
  // A marker passes as long as one player still reads it: in the second list IP has its own rule,
  // but OOP reaches Auto1. Spent rules in front do not hide a marker, whether a street limit or a
  // global limit of 0 spends them. Markers with sizes in parentheses pass too, so resolved rules
  // can be validated again.
  for (const std::vector<RaiseRule>& kept :
       {std::vector{FlopBets(Owner::IP, {"Auto2(33%,75%)"}), FlopBets(std::nullopt, {"Auto"}), others},
        std::vector{FlopBets(Owner::IP, {"50%"}), FlopBets(std::nullopt, {"Auto1"}), others},
        std::vector{FlopBets(Owner::OOP, {"Auto2"}), FlopBets(Owner::IP, {"25%", "Auto"}), others},
        std::vector{FlopBets(Owner::OOP, {"Auto1"}), FlopBets(std::nullopt, {"50%"})},
        std::vector{Limited(FlopBets(Owner::OOP, {"50%"}), 0), FlopBets(Owner::OOP, {"Auto1"}), bets},
        std::vector{Limited(others, 0), FlopBets(std::nullopt, {"Auto1"}), others},
        std::vector{RaiseRule{.RaiseGlobalNestingLimit = 0, .Actions = {"60%"}}, FlopBets(std::nullopt, {"Auto"})}}) {
    EXPECT_NO_THROW(ValidateAutoRules(kept)) << ToStringSafe(kept);
  }

  // The sizing itself fails for the first three.
  const std::pair<std::vector<RaiseRule>, std::string> refused[] = {
      {{FlopBets(Owner::IP, {"Auto"}), turn},
       R"("Auto1" sizes only flop bets, and this rule is for state Bet, street Turn: rules[1])"},
      {{raises}, R"("Auto" sizes only flop bets, and this rule is for state Raise, street Flop: rules[0])"},
      {{anywhere}, R"("Auto2" sizes only flop bets, and this rule is for state any, street any: rules[0])"},
      {{bets, {.Phase = Phase::Turn, .Actions = {"Auto2(75%)"}}},
       R"r("Auto2(75%)" sizes only flop bets, and this rule is for state any, street Turn: rules[1])r"},
      {{FlopBets(Owner::OOP, {"Auto3"})}, R"("Auto3" is no automatic size: write Auto, Auto1 or Auto2: rules[0])"},
      {{FlopBets(Owner::OOP, {"33%", std::string("Auto\0", 5)})}, R"("Auto\u0000" is no automatic size)"},
      {{bets, {.State = RuleState::Raise, .Actions = {"Auto7(50%)"}}},
       R"r("Auto7(50%)" is no automatic size: write Auto, Auto1 or Auto2: rules[1])r"},
      {{FlopBets(Owner::OOP, {"Auto1(33%"})}, R"r("Auto1(33%" is no automatic size)r"},
      {{FlopBets(Owner::OOP, {"Auto1(33%)50%"})}, R"r("Auto1(33%)50%" is no automatic size)r"},
      {{FlopBets(Owner::OOP, {"50%)"})}, R"r("50%)" is no automatic size)r"},
      {{FlopBets(Owner::OOP, {"Auto1", "Auto2"})},
       R"("Auto2" follows "Auto1": a rule has one automatic size at most: rules[0])"},
      {{FlopBets(std::nullopt, {"50%"}), FlopBets(std::nullopt, {"Auto1"}), others},
       R"("Auto1" is never read: rules[0] comes first for the flop bets of IP and OOP: rules[1])"},
      {{FlopBets(Owner::IP, {"50%"}), RaiseRule{}, FlopBets(std::nullopt, {"Auto1"})},
       R"("Auto1" is never read: rules[0] comes first for the flop bets of IP, rules[1] comes first for the flop bets )"
       R"(of OOP: rules[2])"},
      {{Limited(FlopBets(Owner::OOP, {"50%"}), 1), FlopBets(Owner::OOP, {"Auto1"}), bets},
       R"("Auto1" is never read: rules[0] comes first for the flop bets of OOP: rules[1])"},
      {{FlopBets(Owner::OOP, {"Auto1"}), FlopBets(Owner::OOP, {"Auto2"}), bets},
       R"("Auto2" is never read: rules[0] comes first for the flop bets of OOP: rules[1])"},
      {{Limited(FlopBets(std::nullopt, {"Auto"}), 0), others},
       R"("Auto" is never read: its raise limit spends the rule for the flop bets of IP and OOP: rules[0])"}};
  // The expected texts also fix the order of the checks: Auto7(50%) stands in a rule for raises,
  // yet it is refused for its form and not for its state. A street limit of 1 leaves the earlier
  // rule readable, so it hides the marker, where a limit of 0 in the accepted lists did not.
  for (size_t index = 0; index < std::size(refused); ++index) {
    const auto& [rules, reason] = refused[index];
    EXPECT_THAT([&] { ValidateAutoRules(rules); }, FailsWith<PreconditionException>(reason));
    if (index < 3) {
      EXPECT_THROW(ExpandAutoRules(rules), PreconditionException);
    }
  }
}

TEST(MapBySuits, LooksEachPocketUpUnderTheMappedSuits) {
  const auto pocket = [](std::string_view text) { return PokerPockets::ParseRangeList(text).at(0); };
  const StreetPockets source(std::vector{pocket("AdKh"), pocket("AsKs")});
  const std::vector target{pocket("AsKs"), pocket("AdKh"), pocket("AhKd")};
  // One value for each source pocket, so these are two rows of two. The result has the target's
  // three pockets in each row.
  const std::vector<float> rows{1, 2, 3, 4};
  // AsKs is second in the source and takes 2, AdKh takes 1, and AhKd is absent there and gets 0.
  // The second row gives 4, 3 and 0 in the same way.
  EXPECT_THAT(PokerPockets::MapBySuits(rows, source, target), ElementsAre(2, 1, 0, 4, 3, 0));
  // Swapping hearts and diamonds turns AhKd into AdKh, which the source holds, and AdKh into AhKd,
  // which it lacks. The 1 and the 0 change places, and AsKs keeps its 2.
  const SuitMapper swap = SuitMapper::Swap(target[2].Card1().Suit(), target[2].Card2().Suit());
  EXPECT_THAT(PokerPockets::MapBySuits(rows, source, target, swap), ElementsAre(2, 0, 1, 4, 0, 3));
}

// Gives the tests one small spot, so that sizes chosen in one build can be compared with those of
// another.
class AutoBuilder : public ActivityFixture {
 protected:
  static SolverTask TaskWith(std::vector<RaiseRule> flop_rules) {
    SolverTask task = SmallBettingTask("2c7c9c", "AA,TT,AKs,65s", "KK,99,QJs,T8s");
    task.Stacks = {27, 27};
    // The flop rules go in front because the first matching rule is the one read. At the end they
    // could be hidden by the rules that the task already has.
    task.Rules.insert(task.Rules.begin(), flop_rules.begin(), flop_rules.end());
    return task;
  }

  // Lists the bet sizes offered at a node, in the order of its children. The child with code c is
  // left out, and value() throws if another child records no size.
  static Sizes BetsAt(const CfrStaticBuilder& builder, std::string_view code) {
    Sizes sizes;
    for (const int child : builder.Tree().MetaByKey(code)->Children) {
      const StructureMeta& meta = *builder.Tree().MetaAt(child);
      if (meta.ActionCode != "c") sizes.push_back(meta.CreatedWith.value());
    }
    return sizes;
  }
};

TEST_F(AutoBuilder, EachMarkerResolvesToSizesAmongTheCandidates) {
  const Sizes candidates{"25%", "33%", "50%", "66%", "75%", "100%", "125%"};
  const std::vector<RaiseRule> cases[] = {
      {FlopBets(std::nullopt, {"Auto1"})}, {FlopBets(Owner::OOP, {"Auto"})}, {FlopBets(Owner::OOP, {"Auto2"})}};
  for (const std::vector<RaiseRule>& rules : cases) {
    const std::string& marker = rules[0].Actions[0];
    // Each case gets its own activity, so that the log holds the records of one build.
    AutoBuilderActivity activity(context_, {});
    const auto builder = activity.Build(TaskWith(rules));
    EXPECT_EQ(activity.Log().ToDto().Records->size(), rules[0].Player ? 1u : 2u);
    for (const Owner player : kOwners) {
      // An unset player falls back to the loop's own, so a rule for both players is checked for
      // each of them.
      if (rules[0].Player.value_or(player) != player) continue;
      const Sizes sizes = activity.Log().Bets(player).value();
      EXPECT_THAT(sizes, AllOf(testing::IsSubsetOf(candidates), Not(IsEmpty()))) << marker;
      EXPECT_LE(sizes.size(), marker == "Auto1" ? 1u : 2u);
      // OOP's bets hang on F, IP's on the node after OOP's c. The vectors are compared element by
      // element, so the order counts too.
      EXPECT_EQ(BetsAt(*builder, player == Owner::OOP ? "F" : "F:c"), sizes);
      EXPECT_THAT(FindFlopBetRule(player, builder->Work()->Task().Rules)->Actions,
                  ElementsAre(marker + "(" + JoinToString(sizes, ",") + ")"));
    }
  }
}

TEST_F(AutoBuilder, TheRuleThatTheTreeReadsTakesTheSizes) {
  // This build sets the expected answer: the spot is the same in the next build, so the marker
  // must resolve to the same sizes behind a spent rule.
  AutoBuilderActivity alone(context_, {});
  alone.Build(TaskWith({FlopBets(Owner::OOP, {"Auto1"})}));
  const Sizes chosen = alone.Log().Bets(Owner::OOP).value();

  // A limit of 0 spends the first rule, which lends the marker nothing and keeps its own size.
  const RaiseRule spent = Limited(FlopBets(Owner::OOP, {"125%"}), 0);
  // Were the chosen size 125% as well, the checks below could not tell the marker's bets from the
  // spent rule's.
  ASSERT_NE(chosen, spent.Actions);
  AutoBuilderActivity behind(context_, {});
  const auto builder = behind.Build(TaskWith({spent, FlopBets(Owner::OOP, {"Auto1"})}));
  EXPECT_EQ(behind.Log().Bets(Owner::OOP), chosen);
  EXPECT_EQ(BetsAt(*builder, "F"), chosen);
  const std::vector<RaiseRule>& rules = builder->Work()->Task().Rules;
  EXPECT_EQ(rules[0], spent);
  EXPECT_THAT(rules[1].Actions, ElementsAre("Auto1(" + JoinToString(chosen, ",") + ")"));

  // IP's own rule comes first, so only OOP reads the marker.
  AutoBuilderActivity beside(context_, {});
  const auto shared = beside.Build(TaskWith({FlopBets(Owner::IP, {"50%"}), FlopBets(std::nullopt, {"Auto1"})}));
  EXPECT_EQ(beside.Log().ToDto().Records->size(), 1u);
  EXPECT_EQ(BetsAt(*shared, "F"), beside.Log().Bets(Owner::OOP));
  EXPECT_THAT(BetsAt(*shared, "F:c"), ElementsAre("50%"));
}

TEST_F(AutoBuilder, PrecedentsSaveTheTrials) {
  // 40% and 45% are not among the candidates listed above, so a tree that offers them must have
  // taken them from a precedent.
  const SolverTask task = TaskWith({FlopBets(Owner::OOP, {"Auto"})});
  const SolverTask resolved = TaskWith({FlopBets(Owner::OOP, {"Auto(40%)"})});
  SolverTask source = TaskWith({FlopBets(Owner::OOP, {"45%"})});
  source.Flop = "AhKhQh";

  AutoBuilderActivity activity(context_, {});
  // Both precedents are given, and the resolved task wins over the source of rules.
  EXPECT_THAT(BetsAt(*activity.Build(task, {resolved, source}), "F"), ElementsAre("40%"));
  // With the source alone, its bet is taken over but its board is not: the task keeps its own
  // flop.
  const auto derived = activity.Build(task, {.RulesSource = source});
  EXPECT_THAT(BetsAt(*derived, "F"), ElementsAre("45%"));
  EXPECT_EQ(derived->Work()->Task().Flop, task.Flop);
  EXPECT_THAT(*activity.Log().ToDto().Records, IsEmpty());
}

TEST_F(AutoBuilder, ShowsProgressAndTakesNoSizesFromACancelledTrial) {
  SolverTask task = TaskWith({FlopBets(Owner::OOP, {"Auto"})});
  task.Stacks = {8000, 8000};  // A trial tree of many raises.
  task.IPRange = task.OOPRange = "77+,AJs+,KQs";
  const ControlTokenSource control;
  // The solver reads its runner's limit wherever it forks its work: there the trial is held, once it has made progress,
  // until it is cancelled, so that it is seen under way however quickly it would end.
  const auto watched = std::make_shared<std::weak_ptr<const AutoBuilderActivity>>();
  // Copies of a completion share one state, so the copy captured by the runner can signal the
  // test.
  const Completion<> held;
  SolveContext context = context_;
  context.Runner = std::make_shared<QdTask>([=, limit = context_.Runner->Limit()] {
    const auto builder = watched->lock();
    const auto trial = builder ? builder->Log().Trial() : nullptr;
    // The wait inside is on a new completion that nobody sets, so it ends by cancellation or after
    // the two minutes.
    if (trial && trial->Progress() > 0) {
      held.TrySetResult();
      Completion<>().WaitFor(std::chrono::minutes(2), *Clock::System(), control.Token().StopToken());
    }
    return limit;
  });
  const auto activity = std::make_shared<AutoBuilderActivity>(context, control.Token());
  *watched = activity;
  // The build blocks while its trial is held, so it runs in a flow of its own. The slot must be
  // filled before this point, or the runner could miss the trial.
  const auto build = StartFlow([=] { return activity->Build(task); });
  // Should the wait fail, the trial is let go, so that the test ends.
  const std::unique_ptr<const ControlTokenSource, void (*)(const ControlTokenSource*)> cancel_at_end(
      &control, [](const ControlTokenSource* source) { source->Cancel(); });
  // Building the trial's tree takes most of a minute under ThreadSanitizer alone, and more on a loaded machine.
  WaitUntil([&] { return held.IsCompleted() || build.IsCompleted(); }, nullptr, std::chrono::minutes(4));
  // A build that ends early also ends the wait, so this tells a held trial from one that was not
  // seen.
  ASSERT_TRUE(held.IsCompleted()) << "the sizes were chosen without a trial";
  // Fetched while the trial is held. The shared pointer keeps it alive past the cancellation for
  // the checks at the end.
  const std::shared_ptr<const CfrSolverSimpleActivity> trial = activity->Log().Trial();
  const auto records = *activity->Log().ToDto().Records;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->Owner, "OOP");
  EXPECT_GT(records[0]->Progress, 0);
  // The guard above cancels again when the test returns, so a repeated cancel must do no harm.
  control.Cancel();
  EXPECT_THROW(build.Get(), OperationCanceledException);
  EXPECT_FALSE(activity->Log().Bets(Owner::OOP));

  // Trials are solved as the spot itself will be, whose iterations count for less on a large tree.
  ASSERT_TRUE(trial);
  ASSERT_GT(trial->Solver().Static()->Tree().Count(), 5000);
  EXPECT_EQ(trial->Solver().DescribeSchedule(), "CfrPlusAggressiveForBigTasksSolvingStrategy{SizeKoefficient=1.5}");
}

}  // namespace
}  // namespace quandrel
