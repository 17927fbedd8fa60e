/*
 * Checks how a task becomes solver work and how a clarification adds a target, locks and flags to
 * it. The work tests cover the suit symmetry found in flop and ranges, the boards that are
 * refused, and the normal form in which a task is written back. The others cover switching the
 * thread limit of runners that already exist, and reading, applying and copying an exploitability
 * target.
 */
#include "static/work/solver_work.h"

#include <cmath>

#include "domain/task/dto_mapping.h"
#include "static/work/qd_task_provider.h"
#include "static/work/task_key.h"
#include "support/sample_work.h"
#include "support/throws.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

using testing::ElementsAre;

TEST(SolverWork, KeepsOnlyTheSwapsThatKeepFlopPocketsAndWeights) {
  const SuitIsomorphism clubs_and_diamonds(SuitMapper::Swap(Suit::Clubs, Suit::Diamonds).Value());
  // A swap survives only if it maps the flop and the range, weights included, onto themselves. On
  // 2h7h9h clubs, diamonds and spades are all free, but spades drop out when AsKs is absent or
  // weighs 10 while its counterparts do not.
  const struct {
    const char* Flop;
    const char* Range;
    std::optional<SuitIsomorphism> Symmetry;
  } cases[] = {{"2h7h9s", "AA", clubs_and_diamonds},
               {"2h7d9s", "AA", std::nullopt},
               {"2h7h9s", "AcKc", std::nullopt},
               {"2h7h9h", "AcKc,AdKd", clubs_and_diamonds},
               {"2h7h9h", "AcKc,AdKd,10:AsKs", clubs_and_diamonds},
               {"2h7h9s", "AcKc,10:AdKd", std::nullopt}};
  for (const auto& [flop, range, symmetry] : cases) {
    // QQ looks the same under any swap of suits, so the other range alone decides, whichever
    // player holds it.
    EXPECT_EQ(SampleWork(SampleTask(flop, range, "QQ"))->SuitSymmetry(), symmetry) << flop << range;
    EXPECT_EQ(SampleWork(SampleTask(flop, "QQ", range))->SuitSymmetry(), symmetry) << flop << range;
  }
}

TEST(SolverWork, LetsASavedSolutionOverrideTheSymmetrySetting) {
  const auto off = SolverWork::CreateDefault(SampleTask(), std::nullopt, {.SuitSymmetry = false});
  // ApplySuitSymmetry leaves the work it is called on unchanged. An empty setting keeps the
  // current symmetry.
  const auto on = off->ApplySuitSymmetry(true);
  EXPECT_FALSE(off->SuitSymmetry());
  EXPECT_TRUE(on->SuitSymmetry());
  EXPECT_TRUE(on->ApplySuitSymmetry(std::nullopt)->SuitSymmetry());
  EXPECT_FALSE(on->ApplySuitSymmetry(false)->SuitSymmetry());
}

TEST(SolverWork, RefusesImpossibleBoards) {
  // The repeated card collapses in the set, so the count is 2.
  EXPECT_THAT([] { SampleWork(SampleTask("2c2c9h")); }, FailsWith("2 <> 3: work.Flop.Count"));
  EXPECT_THAT([] { SampleWork(SampleTask("flop")); }, FailsWith("PokerPockets.ParseCards(cardsString)"));
  for (const char* runouts : {"2c", "Ad7c", "AdAd"}) {
    SolverTask task = SampleTask();
    task.Roots = {.Runouts = runouts};
    EXPECT_THROW(SampleWork(task), PreconditionException) << runouts;
  }
}

TEST(SolverWork, WritesItsTaskInNormalForm) {
  SolverTask task = SampleTask("As Kc 2d", "AcAd,AcAh,AcAs,AdAh,AdAs,AhAs");
  // Only commas inside Auto(...) split an entry, and empty parts vanish. So "1,5" stays whole,
  // "x)" loses its stray bracket and "(open" is kept as it is.
  task.Rules = {{.Actions = {"Auto(33,50,,75)", "1,5", "x)", "", "(open"}}};
  task.Rake = {.Amount = 0};
  task.Roots = {.InputId = "#"};
  task.EffectivePrizePool = 1;
  const auto work = SampleWork(task);
  const SolverTaskDto dto = work->ToDto();

  // Cards are written suit by suit, here clubs, diamonds, spades.
  EXPECT_EQ(dto.Flop, "Kc2dAs");
  EXPECT_EQ(dto.IPRange, "AA");
  EXPECT_EQ(dto.Stacks, 100);
  // Values that change nothing, such as a rake of 0 or the root "#", are left out of the written
  // task.
  EXPECT_FALSE(dto.StacksArray || dto.Rake || dto.Roots || dto.EffectivePrizePool || dto.Version);
  EXPECT_THAT(ToSolverTask(dto).Rules[0].Actions, ElementsAre("33", "50", "75", "1,5", "x", "(open"));
  // The normal form must be stable: reading it and writing it again gives the same task.
  EXPECT_EQ(SampleWork(ToSolverTask(dto))->ToDto(), dto);
  EXPECT_TRUE(work->IsChipModel());
  EXPECT_EQ(work->StaticDataMode(), StaticDataMode::OutcomeOnly);

  // Unequal stacks move from the single number to the array, with IP first.
  task.Stacks.OOP = 80;
  task.Roots = {.InputId = "F:c", .Runouts = "3c4c"};
  const SolverTaskDto uneven = SampleWork(task)->ToDto();
  EXPECT_FALSE(uneven.Stacks);
  EXPECT_THAT(uneven.StacksArray.value(), ElementsAre(100, 80));
  EXPECT_EQ(uneven.Roots, (RootsDto{"F:c", "F:c", "3c|4c"}));
}

TEST(QdTaskProvider, SwitchesTheRunnersThatItHasMade) {
  QdTaskProvider provider(ThreadLimit{4});
  const auto work = SampleWork()->WithQdTask(provider.CreateQdTask());
  EXPECT_EQ(work->Runner()->Limit(), ThreadLimit{4});
  EXPECT_TRUE(provider.SetPerformanceMode(true));
  // The result tells whether the mode changed, so a repeated call gives false.
  EXPECT_FALSE(provider.SetPerformanceMode(true));
  EXPECT_EQ(work->Runner()->Limit(), ThreadLimit{});
}

std::shared_ptr<SolverClarification> Targeting(std::optional<std::string> target) {
  return SolverClarification::CreateForTarget(SampleWork(), target);
}

TEST(SolverClarification, ReadsAndAppliesItsTarget) {
  for (const auto& [given, normal] : {std::pair("2.50%", "2.5%"), {"0.012%", "0.012%"}, {" 1,000 ", "1000"}}) {
    EXPECT_EQ(Targeting(given)->TargetExploitabilityText(), normal);
  }
  for (const char* bad : {"", "%", "1%%", "low"}) EXPECT_THROW(Targeting(bad), ArgumentException) << bad;

  // A percentage is taken of the second argument: 1% of 200 is 2, and meeting it exactly is
  // enough.
  EXPECT_TRUE(Targeting("1%")->IsTargetReached(2, 200));
  EXPECT_FALSE(Targeting("1%")->IsTargetReached(3, 200));
  // With nothing to take a percentage of, the target isn't reached, even at 0. A plain number such
  // as 0.35 ignores the second argument.
  EXPECT_FALSE(Targeting("1%")->IsTargetReached(0, 0));
  EXPECT_TRUE(Targeting("0.35")->IsTargetReached(0.35, 0));
  EXPECT_FALSE(Targeting("0.35")->IsTargetReached(NAN, 200));
  EXPECT_FALSE(Targeting(std::nullopt)->IsTargetReached(0, 200));
  EXPECT_FALSE(Targeting(std::nullopt)->Pure());
}

TEST(SolverClarification, TakesAllButTheWorkFromAnother) {
  const LockEntry lock{.NodeId = "F:c"};
  const TaskKey key{SampleWork(),
                    {.Task = SampleTask(), .Locks = {lock, lock}, .TargetExploitability = "5%", .Pure = false}};
  const auto clarification = Targeting("7");
  // Duplicate locks are copied as they stand. The receiver's own target of 7 is replaced, but its
  // work stays.
  clarification->Assign(*key.Clarification());

  EXPECT_THAT(clarification->Locks(), ElementsAre(lock, lock));
  EXPECT_EQ(clarification->TargetExploitabilityText(), "5%");
  EXPECT_FALSE(clarification->Pure());
  EXPECT_NE(clarification->Work(), key.Work);
}

}  // namespace
}  // namespace quandrel
