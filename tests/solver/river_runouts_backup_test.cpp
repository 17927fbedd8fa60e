/*
 * Compares the river values that RiverRunoutsBackup computes in bulk with those that
 * StreetInfoBuilder gives pocket by pocket. Further tests cover a reach that is missing, a
 * calculator limited to a subtree, and a backup refilled by hand through Add. In the first of
 * these cases two separate routes to the reach have to fail with the same message.
 */
#include "solver/accessor/river_runouts_backup.h"

#include "solver/accessor/street_info_builder.h"
#include "solver/river/river_cumulative_source.h"
#include "support/patterned_solution.h"
#include "support/static_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsNan;
using testing::NanSensitiveFloatNear;
using testing::Pointwise;

/// Returns how many of the players' points have no value.
int ExpectSameAsPerPocketAnswers(const PatternedSolution& solution, const RiverData& data) {
  int missing = 0;
  for (const int index : solution.Static()->Tree().NodesOf(Phase::River)) {
    const StructureMeta& node = solution.Static()->Tree()[index].Meta;
    SCOPED_TRACE(node.Code + " " + data.Runouts().ToText());
    StreetInfoBuilder info(solution, node, data.Runouts());
    for (const Owner owner : kOwners) {
      const auto [ev, equity] = data.GetPoint(index, owner);
      // A point without a value must be NaN on both sides; a plain comparison would fail on NaN
      // even where the two agree.
      EXPECT_THAT(ev, NanSensitiveFloatNear(info.Average(owner, info.GetEvsInternal(owner)), 1e-3f));
      EXPECT_THAT(equity, NanSensitiveFloatNear(info.Average(owner, info.GetEquities(owner)), 1e-5f));
      missing += std::isnan(ev);
    }
    // A node where nobody acts must have an empty strategy, and Pointwise compares the lengths
    // too.
    const std::vector<float> expected = node.Owner ? info.GetStrategyAggregated().value() : std::vector<float>();
    const std::span<const float> actual = data.GetStrategy(index);
    EXPECT_THAT(std::vector(actual.begin(), actual.end()), Pointwise(NanSensitiveFloatNear(1e-5f), expected));
  }
  return missing;
}

TEST(RiverRunoutsBackup, AgreesWithThePerPocketAnswers) {
  SolverTask raked = SmallBettingTask("9s7s4c", "88+,ATs+,30:KQo,65s", "99+,70:AJs+,AKo,98s");
  raked.Rake = Rake{.Amount = 0.05};
  // In the last spot many nodes are reached only by pockets that block each other.
  const SolverTask tasks[] = {raked, SmallBettingTask("Qs9s5s", "TT+,AKs,AKo", "JJ+,AQs,KQo"),
                              SmallBettingTask("Kd8s3c", "AcAd,AcAh,30:AcQc,AhQh", "70:AcAs,AcJc,AhJh")};
  int missing = 0;
  for (const SolverTask& task : tasks) {
    PatternedSolution solution(BuildStatic(task));
    RiverRunoutsBackup backup(solution.Static());
    backup.Fill(solution.Calculator(), solution.Strategies());
    const std::vector<const RiverData*> data = backup.Data();
    // There is one entry for each river street of the tree, which makes the sampling below cover
    // the whole list.
    ASSERT_EQ(data.size(), solution.Static()->Streets().StreetsOf(Phase::River).size());
    // Takes every 97th river, as the comparison visits all river nodes of each: from 200 rivers it
    // would take 0, 97 and 194.
    for (size_t i = 0; i < data.size(); i += 97) missing += ExpectSameAsPerPocketAnswers(solution, *data[i]);
  }
  // Makes sure that points without a value did occur, since otherwise the NaN cases would go
  // unchecked.
  EXPECT_GT(missing, 0);
}

// Both ways to a river's reach ask for the reach at a turn draw, for the turn's runouts, and name those.
TEST(RiverRunoutsBackup, NamesTheTurnDrawWhoseReachIsMissing) {
  PatternedSolution solution(BuildStatic(SmallBettingTask("9s7d4c", "AcAd,3c3d", "KcKd")));
  StrategyContainer rivers_only(solution.Static());
  // Creates strategies for the river alone, so the reach breaks off at the draw that leads there
  // from the turn.
  rivers_only.Create(Phase::River);
  const StructureTree& tree = solution.Static()->Tree();
  const std::string draw = tree[tree.NodesOf(Phase::Turn, StructureType::Draw).front()].Meta.ToString();
  const Street& turn = *solution.Static()->Streets().StreetsOf(Phase::Turn).front();
  const std::string message = "No access to cumulative " + draw + ", IP, " + turn.Runouts.ToString();

  // Any river below this turn needs the same reach, so it does not matter which child is taken.
  EXPECT_THAT([&] { RiverCumulativeSource(rivers_only, *turn.Children.back()); },
              testing::ThrowsMessage<ArgumentException>(testing::StrEq(message)));
  RiverRunoutsBackup backup(solution.Static());
  EXPECT_THAT([&] { backup.Fill(solution.Calculator(), rivers_only); },
              testing::ThrowsMessage<ArgumentException>(testing::StrEq(message)));
}

TEST(RiverRunoutsBackup, CoversOnlyTheCalculatorsSubtree) {
  SolverTask task = SmallBettingTask("9s7s4c", "88+,AKs", "99+,AKo");
  task.Roots = Roots{.OutputId = "F:c:c:T", .Runouts = "2d"};
  PatternedSolution solution(BuildStatic(task));
  const StructureTree& tree = solution.Static()->Tree();
  // The two river nodes part at OOP's first action on the turn: a check leads into the
  // calculator's subtree, a bet of 10 leads past it.
  const int inside = tree.MetaByKey("F:c:c:T:c:c:R")->Index, outside = tree.MetaByKey("F:c:c:T:10b:c:R")->Index;
  const TreeFilter filter(tree.MetaByKey("F:c:c:T:c")->Index, Runouts::Parse("2d"), tree, TreeFilter::Path::FromRoot);
  RiverRunoutsBackup backup(solution.Static());
  backup.Fill(CfrCalculator(solution.Static(), filter), solution.Strategies());

  // These runouts have 3d as their turn card, and the calculator is limited to 2d, so no river was
  // stored.
  EXPECT_EQ(backup.Find(Runouts::Parse("3d|2c")), nullptr);
  const RiverData& data = *backup.Find(Runouts::Parse("2d|3c"));
  StreetInfoBuilder info(solution, tree[inside].Meta, data.Runouts());
  EXPECT_NEAR(data.GetPoint(inside, Owner::IP).Ev, info.Average(Owner::IP, info.GetEvsInternal(Owner::IP)), 1e-3);
  // The river itself is stored, yet its nodes outside the subtree stay unfilled: NaN for a point
  // and an empty span for a strategy.
  EXPECT_THAT(data.GetPoint(outside, Owner::IP).Ev, IsNan());
  EXPECT_THAT(data.GetStrategy(outside), IsEmpty());
}

TEST(RiverRunoutsBackup, IsRestoredRiverByRiver) {
  RiverRunoutsBackup backup(BuildStatic(SmallBettingTask("9s7s4c", "AA", "KK")));
  const int node = backup.Static()->Tree().SemiRoots(Phase::River).front();
  const Runouts runouts = Runouts::Parse("2d|3c");
  // A river needs both cards, so the turn card alone adds nothing.
  EXPECT_EQ(backup.Add(Runouts::Parse("2d")), nullptr);
  backup.Add(runouts)->SetPoint(node, Owner::IP, {1, 0.5f});

  // Adding the same runouts again starts that river afresh. The list still has a single entry, and
  // the point set before is NaN again.
  RiverData& data = *backup.Add(runouts);
  data.SetStrategy(node, std::vector{0.25f, 0.75f});
  EXPECT_THAT(backup.Data(), ElementsAre(backup.Find(runouts)));
  EXPECT_THAT(data.GetPoint(node, Owner::IP).Ev, IsNan());
  EXPECT_TRUE(std::ranges::equal(data.GetStrategy(node), std::vector{0.25f, 0.75f}));
  // A strategy needs one probability for each action of the node, and this one has two.
  EXPECT_THAT([&] { data.SetStrategy(node, std::vector{1.0f}); }, FailsWith("Probabilities.Length"));
  // -1 and 1048576 lie outside the tree and 0 is its root on the flop; all three are refused in
  // the same way.
  for (const int other : {-1, 0, 1 << 20}) {
    EXPECT_THAT([&] { data.SetPoint(other, Owner::IP, {}); }, FailsWith("on the river"));
  }
}

}  // namespace
}  // namespace quandrel
