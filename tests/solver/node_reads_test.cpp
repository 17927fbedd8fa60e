/*
 * Checks what can be read about single nodes, first as answers for each pocket from
 * StreetInfoBuilder, then as the collection that AccessorCache gathers around a node. The fixture
 * holds one small tree and a river. Tests wrap it in a solution that is complete or that withholds
 * reach or whole nodes, to tell a missing answer from NaN and from an exception.
 */
#include "domain/errors/http_response_exception.h"
#include "solver/accessor/accessor_cache.h"
#include "solver/accessor/street_info_builder.h"
#include "support/patterned_solution.h"
#include "support/static_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;
using testing::IsNan;
using testing::Optional;
using testing::Pointwise;

/// Lacks OOP's reach, and forbids the river.
struct PartialSolution : PatternedSolution {
  using PatternedSolution::PatternedSolution;

  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override {
    // Answers that depend on OOP's reach fall away with it, among them IP's weights, while OOP's
    // own remain because they rest on IP's reach.
    return owner == Owner::OOP ? std::nullopt : PatternedSolution::GetCumulative(node, owner, runouts);
  }
  std::optional<ErrorReportDto> GetError(const StructureMeta& node, Runouts) const override {
    return node.Phase == Phase::River ? std::optional<ErrorReportDto>(errors::kInvalidSession) : std::nullopt;
  }
};

/// Answers for the subtree at F:c:c alone, as a solution whose line above it is lost.
struct SubtreeSolution : PatternedSolution {
  using PatternedSolution::PatternedSolution;

  std::optional<ErrorReportDto> GetError(const StructureMeta& node, Runouts) const override {
    return node.Code.starts_with("F:c:c") ? std::nullopt : std::optional<ErrorReportDto>(errors::kOutsideOfSubtree);
  }
};

// IP holds the first range and OOP the second. AcAs and AcKc share a card, so AcAs can only meet
// KdKh, while QcQs meets both of OOP's pockets.
class NodeReads : public testing::Test {
 protected:
  const StructureNode& Node(const std::string& code) const { return *static_->Tree().NodeByKey(code); }

  std::vector<std::string> CodesIn(const AccessorCache& cache) const {
    std::vector<std::string> codes;
    for (const auto& [index, values] : cache.Nodes) codes.push_back(static_->Tree()[index].Meta.Code);
    return codes;
  }

  const std::shared_ptr<const CfrStatic> static_ = BuildStatic(SmallBettingTask("9s7s4c", "AcAs,QcQs", "AcKc,KdKh"));
  const Runouts river_ = Runouts::Parse("2c|3s");
};

// The street lists QcQs before AcAs, and AcKc before KdKh.
TEST_F(NodeReads, AnswerARiverThatCanBeWorkedOutByHand) {
  PatternedSolution solution(static_);
  StrategyContainer& strategies = solution.Strategies();
  strategies.Reset();
  const StructureMeta& facing_bet = Node("F:c:c:T:c:c:R:10b").Meta;
  // The values run action by action: fold, call and raise, each with one entry for QcQs and one
  // for AcAs.
  strategies.TryGetStrategy(facing_bet, river_)->CopyFrom(std::vector<float>{1, 0, 0, 1, 0, 0});  // QQ folds, AA calls.

  StreetInfoBuilder info(solution, facing_bet, river_);
  // OOP has taken three actions at 1/2 each, which gives 1/8 for each pocket that IP can meet: two
  // for QcQs and one for AcAs.
  EXPECT_THAT(info.GetWeights(Owner::IP), Optional(ElementsAre(2 / 8.0f, 1 / 8.0f)));
  // IP's own two checks, again 1/2 each, divide the weights by another 4.
  EXPECT_THAT(info.GetFullWeights(Owner::IP), Optional(ElementsAre(2 / 32.0f, 1 / 32.0f)));
  // QcQs beats AcKc and loses to KdKh.
  EXPECT_THAT(info.GetEquities(Owner::IP), Optional(ElementsAre(0.5f, 1)));
  // Folding earns 0. Calling wins the bet of 10 and the 20 that lay in the pot before it.
  EXPECT_THAT(*info.GetEvs(Owner::IP), Pointwise(FloatNear(1e-4f), {0.0f, 30.0f}));
  // The mean over pockets uses the full weights, 2 to 1, so the fold of QcQs counts for two
  // thirds.
  EXPECT_THAT(*info.GetStrategyAggregated(), Pointwise(FloatNear(1e-6f), {2 / 3.0f, 1 / 3.0f, 0.0f}));

  // Only AcAs calls, so AcKc meets nobody; and nobody raises.
  StreetInfoBuilder called(solution, Node("F:c:c:T:c:c:R:10b:c").Meta, river_);
  EXPECT_THAT(called.GetEvs(Owner::OOP), Optional(ElementsAre(IsNan(), FloatNear(0, 1e-4f))));
  // After the call nobody is left to act, so there is no strategy to ask for.
  EXPECT_THROW(called.GetStrategyAggregated(), InvalidOperationException);
  StreetInfoBuilder raised(solution, Node("F:c:c:T:c:c:R:10b:90b").Meta, river_);
  // Here OOP does have a decision, but one that is reached with zero weight, so the result exists
  // and each entry is NaN.
  EXPECT_THAT(raised.GetStrategyAggregated(), Optional(Each(IsNan())));
}

TEST_F(NodeReads, AreNoneWithoutTheStreetOrTheirInputs) {
  const PartialSolution solution(static_);
  // The node lies on the river but the runouts end at the turn. No street fits, and the answers
  // are empty instead of an exception.
  StreetInfoBuilder too_short(solution, Node("F:c:c:T:c:c:R").Meta, river_.Parent());
  EXPECT_FALSE(too_short.GetEvs(Owner::OOP) || too_short.GetEquities(Owner::OOP) || too_short.GetStrategyAggregated());

  StreetInfoBuilder root(solution, Node("F").Meta, river_);
  EXPECT_TRUE(root.GetEvs(Owner::OOP) && root.GetEquities(Owner::OOP));
  // IP's values need OOP's reach, and so do OOP's full weights and the average of OOP's strategy
  // at this node.
  EXPECT_FALSE(root.GetEvs(Owner::IP) || root.GetFullWeights(Owner::OOP) || root.GetStrategyAggregated());
  EXPECT_THAT(root.Average(Owner::OOP, root.GetEvs(Owner::OOP)), IsNan());
}

TEST_F(NodeReads, FillACacheWithWhatTheAccessorHas) {
  const PartialSolution solution(static_);
  const AccessorCache cache = AccessorCache::Around(solution, Node("F:c:c"), {river_});
  EXPECT_THAT(CodesIn(cache), ElementsAre("F:c", "F:c:c", "F:c:c:T", "F:c:c:T:c", "F:c:c:T:10b", "F:c:10b"));
  EXPECT_EQ(cache.Runouts, river_);

  const AccessorCache::Node& turn = cache.Nodes.at(Node("F:c:c:T").Index);
  // Each node keeps the runouts of its own street, here the turn card alone, while the cache keeps
  // those it was asked for.
  EXPECT_EQ(turn.Runouts, river_.Parent());
  EXPECT_TRUE(turn.Cumulatives.IP && turn.Weights.OOP && turn.Equities.OOP && turn.Counterfactuals.OOP &&
              turn.Strategy);
  EXPECT_FALSE(turn.Cumulatives.OOP || turn.Weights.IP || turn.Equities.IP);
  // Without a turn card the nodes behind the draw drop out.
  EXPECT_THAT(CodesIn(AccessorCache::Around(solution, Node("F:c:c"), {})), ElementsAre("F:c", "F:c:c", "F:c:10b"));
}

// The nodes above only add to what is known of the node itself, which stays readable without them.
TEST_F(NodeReads, LeaveOutTheNodesAboveThatTheAccessorForbids) {
  const SubtreeSolution solution(static_);
  EXPECT_THAT(CodesIn(AccessorCache::Around(solution, Node("F:c:c"), {river_})),
              ElementsAre("F:c:c", "F:c:c:T", "F:c:c:T:c", "F:c:c:T:10b"));
  // The exception is kept for the node asked about: F:c itself is forbidden here, whereas above it
  // was merely a neighbour.
  EXPECT_THROW(AccessorCache::Around(solution, Node("F:c"), {river_}), HttpResponseException);
}

TEST_F(NodeReads, FailForContradictingRunoutsAndForbiddenNodes) {
  const PartialSolution solution(static_);
  AccessorCacheBuilder builder(solution, {});
  // The two rivers differ, but Add accepts them, and only Build compares the runouts.
  builder.Add(&Node("F"), river_).Add(&Node("F:c"), Runouts::Parse("2c|4s"));
  EXPECT_THAT([&] { builder.Build(); }, FailsWith("Runouts.Matches(runouts)"));
  EXPECT_THROW(AccessorCache::Around(solution, Node("F:c:c:T:c:c:R"), {river_}), HttpResponseException);
}

}  // namespace
}  // namespace quandrel
