/*
 * Opens lines of solutions, in which a later link edits a subtree of the game above it, and checks
 * which solution answers for a node and what the line reports as status, revision and EVs. A
 * typical test solves the top, opens it with an edit as one SolverAccessorProvider and compares
 * the chain's values with those of the single activities. Ancestors join either alive or by a
 * restore from the store, which a hook can hold up so that the chain is seen in between.
 */
#include "engine/activity/activity_fixture.h"
#include "engine/chain/cfr_static_builder_chain.h"
#include "engine/chain/solver_accessor_provider.h"
#include "solver/accessor/river_data.h"
#include "solver/accessor/street_info_builder.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using enum HistoryStatus;
using Link = SolverAccessorProvider::Link;

constexpr char kTurn[] = "F:c:c:T";
constexpr char kRiver[] = "F:c:c:T:10b:c:R";

class Chain : public ActivityFixture {
 protected:
  /// Nobody can bet on the flop, so a solve of one turn meets the same ranges there without locks above it.
  static CompoundTaskKey Top() {
    CompoundTaskKey key = SmallKey();
    key.Task->Rules.insert(key.Task->Rules.begin(), RaiseRule{.State = RuleState::Bet, .Phase = Phase::Flop});
    return key;
  }

  /// `key` below `node`, where OOP now always bets.
  static CompoundTaskKey Edit(CompoundTaskKey key, const std::string& node, const std::string& runouts) {
    // The roots are replaced while the locks add up: an edit of an edit starts at the river and
    // still keeps the lock on the turn.
    key.Task->Roots = Roots{node, node, runouts};
    key.Locks.push_back(AlwaysBet(node, runouts));
    return key;
  }

  std::shared_ptr<SolverAccessorProvider> Open(const std::vector<Link>& line) {
    const auto chain = SolverAccessorProvider::Create(line, context_, nullptr, {.Store = store_});
    // Waits for the solve of the last link only. Ancestors may still be on their way back from the
    // store, which the tests with a blocked restore rely on.
    chain->Activity()->Ended().Wait();
    return chain;
  }

  // Empty when the accessor for these runouts does not hold the node. It waits for a solution that
  // is still being restored, and throws if that restore fails.
  static std::optional<Counterfactual> ValuesAt(const ISolverAccessorProvider& provider, const std::string& node,
                                                const std::string& runouts) {
    const Runouts cards = Runouts::Parse(runouts);
    const auto accessor = provider.GetAccessorForRunouts(cards);
    return accessor->GetCounterfactual(*accessor->Static()->Tree().MetaByKey(node), Owner::IP, cards);
  }

  /// What the summary of the river says IP wins at the node; none without a summary.
  static std::optional<float> SummaryAt(const ISolverAccessorProvider& provider, const std::string& node,
                                        const std::string& runouts) {
    const StructureMeta& meta = *provider.Static()->Tree().MetaByKey(node);
    const auto river = provider.FindRiverData(meta, Runouts::Parse(runouts));
    return river ? std::optional(river->GetPoint(meta.Index, Owner::IP).Ev) : std::nullopt;
  }
};

TEST_F(Chain, FetchesTheBuildersBeforeTheLastMissingOne) {
  const auto own = BuilderOf(*SmallKey().Task);
  const auto create = [&](const std::vector<CfrStaticBuilderChain::Link>& line) {
    return CfrStaticBuilderChain::Create(line, context_);
  };
  EXPECT_EQ(create({}), nullptr);
  EXPECT_THAT(create({{std::nullopt, own}, {std::nullopt, own}})->Builders, testing::ElementsAre(own, own));
  // The second builder is missing, so the first is fetched too, and that fails as it has no key.
  EXPECT_THAT([&] { create({{std::nullopt, own}, {Top(), nullptr}}); }, FailsWith("compoundTaskKeys"));

  // The last gap is at index 1, so 0 and 1 are both fetched by their keys, although 0 came with a
  // builder. Index 2 lies after the gap and stays as given.
  const auto builders = create({{SmallKey(), own}, {Top(), nullptr}, {std::nullopt, own}})->Builders;
  ASSERT_THAT(builders, testing::ElementsAre(testing::Ne(own), testing::Ne(own), own));
  EXPECT_EQ(builders[0]->Work()->Task(), SmallKey().Task);
  EXPECT_EQ(builders[1]->Work()->Task(), Top().Task);
}

TEST_F(Chain, EachNodeIsAnsweredByTheNewestSolutionThatHoldsIt) {
  const auto top = Solve(Top(), {.Store = store_});
  const CompoundTaskKey turn_key = Edit(Top(), kTurn, "Kc");
  // Solved with the store, so that the longer line below can restore this edit by its key, as it
  // does the top.
  const auto turn = Open({{top->GetCompoundTaskKey()}, {turn_key}})->Activity();
  const auto chain =
      Open({{top->GetCompoundTaskKey()}, {turn->GetCompoundTaskKey()}, {Edit(turn_key, kRiver, "Kc3c")}});
  const auto river = chain->Activity();

  struct Case {
    std::string Node;
    std::string Runouts;
    std::shared_ptr<CfrSolverActivity> Source;
  };
  // The flop and the Qc turn lie outside both edits, so the top answers. Kc4c is below the turn
  // edit only; Kc3c is below both, and the deeper edit wins.
  const Case cases[] = {{"F", "", top},      {"F:c", "Kc", top},     {kTurn, "Qc", top},     {kRiver, "Qc3c", top},
                        {kTurn, "Kc", turn}, {kRiver, "Kc4c", turn}, {kRiver, "Kc3c", river}};
  for (const auto& [node, runouts, source] : cases) {
    EXPECT_EQ(ValuesAt(*chain, node, runouts).value(), ValuesAt(*source, node, runouts)) << node << runouts;
    if (node == kRiver) {
      EXPECT_EQ(SummaryAt(*chain, node, runouts), SummaryAt(*source, node, runouts).value()) << runouts;
    }
  }
  // The edits must really change the values, or the equalities above would hold whichever solution
  // answered.
  EXPECT_NE(ValuesAt(*chain, kTurn, "Kc"), ValuesAt(*top, kTurn, "Kc"));
  EXPECT_NE(ValuesAt(*chain, kRiver, "Kc3c"), ValuesAt(*turn, kRiver, "Kc3c"));
  EXPECT_NE(SummaryAt(*chain, kRiver, "Kc3c"), SummaryAt(*turn, kRiver, "Kc3c"));
  EXPECT_EQ(SummaryAt(*chain, kTurn, "Kc"), std::nullopt);
  // Each solution that is present adds its own revision and one more, hence the 3. A restored
  // ancestor therefore raises the sum when it arrives.
  EXPECT_EQ(chain->Revision(), top->Revision() + turn->Revision() + river->Revision() + 3);
  EXPECT_EQ(chain->GetStatistics().Status, Finished);
  EXPECT_TRUE(chain->GetStatistics().Evs);
}

// Above its subtree an edit has only the figures of its own pass, which nobody played: without a solution of its line
// that holds them, the nodes on the way to it are as much outside as any other, whether the top only lends its game or
// the line has nothing left but the edit.
TEST_F(Chain, AnAncestorWithoutDataOnlyLendsItsGame) {
  const auto top = Solve(Top(), {.Store = store_});
  const CompoundTaskKey edit = Edit(Top(), kTurn, "Kc");
  for (const auto& line : {std::vector<Link>{{top->GetCompoundTaskKey(), /*AllowData=*/false}, {edit}}, {{edit}}}) {
    SCOPED_TRACE(line.size());
    const auto chain = Open(line);
    const auto accessor = chain->GetAccessor({});
    const auto error_at = [&](const std::string& node, const std::string& runouts) {
      return accessor->GetError(*accessor->Static()->Tree().MetaByKey(node), Runouts::Parse(runouts));
    };
    EXPECT_EQ(error_at(kTurn, "Kc"), std::nullopt);
    EXPECT_TRUE(ValuesAt(*chain, kTurn, "Kc"));
    for (const auto& [node, runouts] : {std::pair(kTurn, "Qc"), {"F:c", "Kc"}, {"F", ""}}) {
      EXPECT_EQ(error_at(node, runouts), ErrorReportDto(errors::kOutsideOfSubtree)) << node << runouts;
      EXPECT_FALSE(ValuesAt(*chain, node, runouts)) << node << runouts;
    }
    // EVs of the whole game need a solution with data at its root, and neither line has one.
    EXPECT_FALSE(chain->GetStatistics().Evs);
  }
}

TEST_F(Chain, AFailedRestoreFailsTheChainAndItsRequests) {
  const auto top = Solve(Top(), {.Store = store_});
  const Completion<> go_on;
  // Copies of a completion share their state, so the hook wakes up when the test sets go_on
  // further down.
  store_->BeforeRestore = [=] {
    go_on.Wait();
    throw InvalidOperationException("The disk is gone");
  };
  const auto chain = Open({{top->GetCompoundTaskKey()}, {Edit(Top(), kTurn, "Kc")}});
  EXPECT_EQ(chain->Status(), Finished) << "a finished line whose top is still being restored";
  EXPECT_FALSE(chain->GetStatistics().Evs);
  EXPECT_TRUE(ValuesAt(*chain, kTurn, "Kc")) << "the subtree does not wait for its ancestors";

  go_on.TrySetResult();
  // This call waits for the restore and receives its exception, so the status read next is already
  // settled.
  EXPECT_THAT([&] { ValuesAt(*chain, "F", ""); }, FailsWith("The disk is gone"));
  EXPECT_EQ(chain->Status(), Failed);
}

// Its status is that of its first unfinished solution; one that is still being restored is passed over.
TEST_F(Chain, IsFinishedWhileItsTopIsRestoredAndHasItsEvsOnceItIsBack) {
  const auto top = Solve(Top(), {.Store = store_});
  const Completion<> go_on;
  store_->BeforeRestore = [=] { go_on.Wait(); };
  const auto chain = Open({{top->GetCompoundTaskKey()}, {Edit(Top(), kTurn, "Kc")}});
  const SolverStatistics restoring = chain->GetStatistics();
  EXPECT_EQ(restoring.Status, Finished);
  EXPECT_FALSE(restoring.Evs);
  EXPECT_TRUE(restoring.IsLineOpening) << "so that the entry shows that its figures are to come";
  EXPECT_EQ(restoring.Revision, chain->Activity()->Revision() + 1) << "the top counts once it is back";

  go_on.TrySetResult();
  // The restore goes on in the background after it is released, so the test has to poll for the
  // EVs.
  WaitUntil([&] { return chain->GetStatistics().Evs.has_value(); });
  EXPECT_FALSE(chain->GetStatistics().IsLineOpening);
  EXPECT_EQ(chain->Status(), Finished);
  EXPECT_EQ(chain->Revision(), top->Revision() + chain->Activity()->Revision() + 2);
}

TEST_F(Chain, ALiveAncestorIsSharedAndOutlivesTheChain) {
  const auto top = Solve(Top());
  // The top was solved without a store, so the link has to carry the live activity itself.
  const auto chain = Open({{.Key = top->GetCompoundTaskKey(), .Live = top}, {Edit(Top(), kTurn, "Kc")}});
  EXPECT_EQ(ValuesAt(*chain, "F", "").value(), ValuesAt(*top, "F", ""));
  chain->Dispose();
  EXPECT_EQ(chain->Status(), Cancelled);
  EXPECT_EQ(top->Status(), Finished);
}

TEST_F(Chain, TheEvsOfARunningSolveFollowInTheBackground) {
  const auto top = Solve(Top());
  CompoundTaskKey endless = Edit(Top(), kTurn, "Kc");
  // Without a target the solve does not end by itself. Open would wait for that end, so the chain
  // is created directly.
  endless.TargetExploitability.reset();
  const std::vector<Link> line{{.Key = top->GetCompoundTaskKey(), .Live = top}, {endless}};
  const auto chain = SolverAccessorProvider::Create(line, context_, nullptr, {});
  WaitUntil([&] { return chain->GetStatistics().Evs.has_value(); });
  // Stops the endless solve, which the fixture's destructor would otherwise wait for.
  chain->Dispose();
}

// On this flop three suits are alike, and the turn tells one of them apart: the two streets group pockets differently.
// Under symmetry the edit plays on the three threes of those suits.
TEST_F(Chain, GivingUpOnOneTurnCostsTheShareOfEachTurnThatItPlaysOn) {
  for (const bool symmetry : {false, true}) {
    // Set before the top is solved, so that the top and the edit work under the same setting.
    context_.Settings.SuitSymmetry = symmetry;
    const auto top = Solve(Top());
    const StreetLocator& streets = top->Static()->Streets();
    ASSERT_EQ(streets.Root().Pockets(Owner::IP).IsConvolved(), symmetry);
    const std::string turn = streets.Find(Runouts::Parse("3s")) ? "3s" : "3d";  // Nobody holds a three.
    StreetInfoBuilder on_turn(*top->Viewer(), *top->Builder()->Tree().MetaByKey(kTurn), Runouts::Parse(turn));
    const int turns = symmetry ? 3 : 1;
    // IP wins nothing on a turn where it folds to a certain bet, so it loses its whole average
    // there. The flop and two pockets leave 52 - 3 - 4 = 45 turn cards, which makes the share
    // 1/45, or 3/45 under symmetry.
    const double loss = turns * on_turn.Average(Owner::IP, on_turn.GetEvs(Owner::IP)) / 45;

    CompoundTaskKey edit = Edit(Top(), kTurn, turn);
    // IP's whole range takes the first action, the fold, against the bet that the lock from Edit
    // makes certain.
    const JsonMap<PocketEntry> folds{{"AA,TT,AKs,65s", PocketEntry{std::vector<float>{1, 0}}}};
    edit.Locks.push_back({"F:c:c:T:10b", RunoutsFilter::Parse(turn), folds});
    const auto chain = Open({{.Key = top->GetCompoundTaskKey(), .Live = top}, {edit}});
    const Pair<double> before = top->GetStatistics().Exploitability->GetEvs(nullptr, top->Builder().get()).value();
    const Pair<double> after = chain->GetStatistics().Evs.value();
    // The loss has to stand far above the tolerance of 1e-4, or the comparisons below would show
    // nothing.
    EXPECT_GT(loss, 0.1);
    EXPECT_NEAR(after.IP, before.IP - loss, 1e-4) << symmetry;
    // What IP gives up goes to OOP, so the two changes are equal and opposite.
    EXPECT_NEAR(after.OOP, before.OOP + loss, 1e-4) << symmetry;
  }
}

}  // namespace
}  // namespace quandrel
