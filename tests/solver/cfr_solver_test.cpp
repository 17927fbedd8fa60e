/*
 * Checks the solver for the whole tree: its reported gains against a naive best response, the
 * repeatability of its results to the bit, and its handling of locks, subtrees, cancellation and
 * reset. Most tests create a solver for a small task, advance it by Iterate, IterateSlices or
 * IterateLightly, call Finish and then read through an accessor. Further tests cover accessors
 * that keep the state of one moment, also while another thread iterates or after the solver is
 * gone. The last two restore an accessor from copied rows and bring a task's key into its normal
 * form.
 */
#include <atomic>
#include <bit>
#include <cmath>
#include <thread>

#include <gmock/gmock.h>

#include "domain/task/dto_mapping.h"
#include "solver/key_builder.h"
#include "solver/naive_best_response.h"
#include "solver/solver_fixture.h"
#include "static/street/street_values.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FloatEq;
using testing::FloatNear;
using testing::Pointwise;

constexpr std::string_view kTurnNode = "F:c:c:T";
constexpr std::string_view kRiverNode = "F:c:c:T:c:c:R";

LockEntry LockOf(std::string node, std::string pockets, std::vector<float> strategy) {
  return {.NodeId = node, .Pockets = JsonMap<PocketEntry>{{pockets, {strategy}}}};
}

/// The bits of every probability and published value, and of the exploitability.
std::vector<uint32_t> BitsOf(CfrSolver& solver) {
  std::vector<uint32_t> bits;
  const auto add = [&](std::span<const float> values) {
    // Bits are compared instead of numbers because a NaN, which unsolved nodes have as their
    // value, would not equal itself.
    for (const float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
  };
  // Finishes the solver before the accessor is taken, so the values read below are those of the
  // finished state.
  add(std::vector{static_cast<float>(solver.Finish()->Value())});
  const auto accessor = solver.GetAccessor();
  const StructureTree& tree = solver.Static()->Tree();
  for (const Street& street : solver.Static()->Streets().Streets()) {
    for (const int node : tree.NodesOf(street.Phase(), StructureType::Range)) {
      const LocalRanges strategy = accessor->GetStrategy(tree[node].Meta, street.Runouts).value();
      std::ranges::for_each(strategy.Rows, add);
      if (!street.Runouts.River) add(accessor->GetCounterfactual(tree[node].Meta, Owner::IP, street.Runouts).value());
    }
  }
  return bits;
}

/// The largest amount by which OOP's value at its decision differs from its strategy's mix of the actions' values.
double InconsistencyAt(const ISolverAccessor& accessor, const StructureMeta& node, Runouts runouts) {
  // Takes each action's share off the node's value, so nothing should remain. With a value of 3,
  // shares of 0.25 and 0.75 and action values of 6 and 2, it is 3 - 1.5 - 1.5 = 0. The node must
  // be one where OOP decides.
  Counterfactual rest = accessor.GetCounterfactual(node, Owner::OOP, runouts).value();
  const LocalRanges strategy = accessor.GetStrategy(node, runouts).value();
  for (size_t action = 0; action < node.Children.size(); ++action) {
    const StructureMeta& child = accessor.Static()->Tree()[node.Children[action]].Meta;
    const Counterfactual values = accessor.GetCounterfactual(child, Owner::OOP, runouts).value();
    for (size_t i = 0; i < rest.size(); ++i) rest[i] -= strategy.Rows[action][i] * values[i];
  }
  // The projection only guides the search; max returns the element with its sign, hence the outer
  // abs.
  return std::abs(std::ranges::max(rest, {}, [](float value) { return std::abs(value); }));
}

void ExpectNaiveGains(CfrSolver& solver, std::string_view node = "#", Runouts runouts = {},
                      const IsLocked& is_locked = nullptr) {
  const auto reported = solver.Finish();
  const auto accessor = solver.GetAccessor();
  const Pair<double> gains =
      MakePair([&](Owner hero) { return PlayOut(*accessor, hero, node, runouts, is_locked).Gain(); });
  for (const Owner owner : kOwners) {
    // Makes sure that there is a gain to compare, as two values near zero would agree anyway.
    EXPECT_GT(gains[owner], 0.01);
    EXPECT_NEAR((*reported->PlayerPoints())[owner].Aggregated.DeltaEvInternal(), gains[owner], 1e-4);
  }
  // The single figure is the root mean square of both gains: for 3 and 4 it is 5 / sqrt(2), about
  // 3.54.
  EXPECT_NEAR(reported->Value(), std::hypot(gains.IP, gains.OOP) / std::sqrt(2), 1e-4);
}

TEST(CfrSolver, ReportsWhatANaiveBestResponseGains) {
  // The cap holds once the pot is above 24.
  for (const std::optional<Rake> rake : {std::optional<Rake>(), std::optional(Rake{.Amount = 0.05, .Cap = 1.2})}) {
    SolverTask task = TwoToneTask();
    task.Rake = rake;
    for (const bool symmetry : {true, false}) {
      SCOPED_TRACE(ToStringSafe(rake) + (symmetry ? " with symmetry" : ""));
      const auto solver = CreateSolver(task, {.SuitSymmetry = symmetry});
      // Confirms that the option took effect, so that both ways of computing are really tested.
      ASSERT_EQ(solver->Static()->Streets().Root().Pockets(Owner::IP).IsConvolved(), symmetry);
      IterateLightly(*solver, 5);
      ExpectNaiveGains(*solver);
      const Pair<double> evs = solver->Finish()->ComputeEvs(solver->Static()->GetBuilder().get()).value();
      for (const Owner owner : kOwners) EXPECT_NEAR(evs[owner], PlayOut(*solver->GetAccessor(), owner).Ev, 1e-4);
    }
  }
}

TEST(CfrSolver, LetsNoLockedPocketLeaveItsStrategyInTheBestResponse) {
  struct Case {
    std::string Node, Pockets;
  };
  // A part of a range, all of it, and a node on the turn. Each names whole classes of pockets alike under symmetry.
  const std::vector<std::vector<Case>> cases = {
      {{"#", "KQs,JcTc"}, {"F:c", "99"}}, {{"F:c", "AQs,99"}}, {{std::string(kTurnNode), "KQs,76s"}}};
  for (const std::vector<Case>& locks : cases) {
    for (const bool symmetry : {true, false}) {
      const auto solver = CreateSolver(TwoToneTask(), {.SuitSymmetry = symmetry});
      std::vector<LockEntry> entries;
      for (const Case& lock : locks) entries.push_back(LockOf(lock.Node, lock.Pockets, {0.25f, 0.75f}));
      solver->ApplyLocks(entries);
      IterateLightly(*solver, 5);
      // The naive player must keep the locked strategy for the same pockets at the same nodes as
      // the solver. Nodes are compared by index, since a lock names its node by key.
      const auto is_locked = [&](const StructureMeta& node, Pocket pocket) {
        return std::ranges::any_of(locks, [&](const Case& lock) {
          return solver->Static()->Tree().MetaByKey(lock.Node)->Index == node.Index &&
                 PocketsRange::Parse(lock.Pockets)[pocket] > 0;
        });
      };
      SCOPED_TRACE(locks.front().Node + " " + locks.front().Pockets + (symmetry ? " with symmetry" : ""));
      ExpectNaiveGains(*solver, "#", {}, is_locked);
    }
  }
}

TEST(CfrSolver, GivesTheSameBitsOnOneThreadAndOnEightWithEitherKindOfIteration) {
  const auto one = CreateSolver(TwoToneTask(), {.Threads = 1}), eight = CreateSolver(TwoToneTask(), {.Threads = 8});
  for (int i = 0; i < 6; ++i) {
    one->IterateSlices();
    // The first solver uses slices alone, and this one takes three iterations of each kind. The
    // cast to void gives both branches the same type.
    i % 2 ? eight->IterateSlices() : void(eight->Iterate());
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing both long vectors.
  EXPECT_TRUE(BitsOf(*one) == BitsOf(*eight));
}

TEST(CfrSolver, SolvesOnlyTheSubtreeOfItsRoots) {
  SolverTask task = TwoToneTask();
  task.Roots = {.OutputId = std::string(kTurnNode), .Runouts = "5d"};
  const Runouts turn = Runouts::Parse("5d");
  const auto solver = CreateSolver(task);
  // Only the last lock is inside the subtree, where the best response must keep it.
  solver->ApplyLocks({LockOf("#", "KQs,76s,JTs", {0.25f, 0.75f}), LockOf("F:c", "AQs,99", {0.5f, 0.5f}),
                      LockOf(std::string(kTurnNode), "JcTc", {0.5f, 0.5f})});
  IterateLightly(*solver, 4);
  const StructureMeta& locked = NodeOf(*solver, kTurnNode);
  ExpectNaiveGains(*solver, kTurnNode, turn, [&](const StructureMeta& node, Pocket pocket) {
    return node.Index == locked.Index && pocket == PokerPockets::ParsePocket("JcTc");
  });

  const auto accessor = solver->GetAccessor();
  // The lock at the root leaves 0.25 for OOP's action towards this node. Locks above the subtree
  // thus still shape the reach with which it is entered, and the lock at the node itself does not.
  EXPECT_THAT(accessor->GetCumulative(NodeOf(*solver, kTurnNode), Owner::OOP, turn).value(), Each(FloatEq(0.25f)));
  EXPECT_FALSE(accessor->GetStrategy(NodeOf(*solver, kTurnNode), Runouts::Parse("4d")));
  const StructureMeta& outside = NodeOf(*solver, "F:10b");
  // Outside the subtree no values are computed, which NaN marks, and the strategy stays uniform
  // over the node's actions.
  EXPECT_THAT(accessor->GetCounterfactual(outside, Owner::IP, {}).value(), Each(testing::IsNan()));
  EXPECT_THAT(accessor->GetStrategy(outside, {}).value().Rows[0], Each(FloatEq(1.0f / outside.Children.size())));
}

TEST(CfrSolver, ConvergesInASubtree) {
  SolverTask task = WideTask();
  task.Roots = {.OutputId = std::string(kTurnNode), .Runouts = "5d"};
  const auto solver = CreateSolver(task);
  IterateLightly(*solver, 250);
  EXPECT_LT(solver->Finish()->Value(), 0.02);
}

TEST(CfrSolver, RefusesRootsThatDoNotFitTheTree) {
  SolverTask task = TwoToneTask();
  // Two cards put the runouts on the river while the node is on the turn, so the two do not fit
  // together.
  task.Roots = {.OutputId = std::string(kTurnNode), .Runouts = "5d2h"};
  EXPECT_THAT([&] { CreateSolver(task); }, FailsWith<PreconditionException>(task.Roots->OutputId.value()));
  task.Roots = {.OutputId = "F:77b"};
  EXPECT_THAT([&] { CreateSolver(task); }, FailsWith("F:77b"));
}

TEST(CfrSolver, CountsItsStepsAndRepeatsNoFinishThatStillHolds) {
  const auto solver = CreateSolver(TwoToneTask());
  const auto counters = [&] {
    const CfrSolver::Progress progress = solver->GetProgress();
    // A time of -1 stands for no exploitability yet.
    const float time = progress.Exploitability ? progress.Exploitability->Time().value() : -1;
    return std::tuple(progress.Revision, progress.Version, time, progress.RiverRunoutsBackup != nullptr);
  };
  solver->GetAccessor();
  EXPECT_EQ(counters(), std::tuple(0, 1, -1, false));
  solver->Iterate();
  EXPECT_EQ(counters(), std::tuple(1, 2, 0.5, false));
  solver->IterateSlices();
  // The revision counts iterations of either kind. The version stays at 2 here, and the
  // exploitability is still the one that Iterate left, with its time of 0.5.
  EXPECT_EQ(counters(), std::tuple(2, 2, 0.5, false));
  const double evaluated = solver->Evaluate()->Value();
  // Evaluate renews the exploitability, now at time 2, without raising the version.
  EXPECT_EQ(counters(), std::tuple(2, 2, 2, false));

  const auto finished = solver->Finish();
  EXPECT_EQ(finished->Value(), evaluated);
  EXPECT_EQ(solver->Finish({.WithRiverBackup = true}), finished);
  EXPECT_EQ(solver->Finish({.WithRiverBackup = true}), finished);
  // Three finishes raise the version only from 2 to 4, because the third asks for what the second
  // already gave.
  EXPECT_EQ(counters(), std::tuple(2, 4, 2, true));
  solver->IncrementVersion();
  EXPECT_EQ(counters(), std::tuple(2, 5, 2, false));
  // Nothing was iterated since, but the raised version ended the earlier finish, so a new one is
  // made.
  EXPECT_NE(solver->Finish({.WithRiverBackup = true}), finished);
  solver->IterateSlices();
  // The finish before took version 6. An iteration that ends a finished state raises the version
  // once more, to 7, and drops the river backup, while the last exploitability stays at time 2.
  EXPECT_EQ(counters(), std::tuple(3, 7, 2, false));
  solver->Finish();
  EXPECT_EQ(counters(), std::tuple(3, 8, 3, false));
  solver->Reset();
  EXPECT_EQ(counters(), std::tuple(0, 9, -1, false));
}

TEST(CfrSolver, StartsOverUnderItsLocksAfterAReset) {
  const std::vector locks = {LockOf("#", "KQs", {0.25f, 0.75f})};
  const auto fresh = CreateSolver(TwoToneTask()), used = CreateSolver(TwoToneTask());
  fresh->ApplyLocks(locks);
  used->Iterate();
  used->ApplyLocks(locks);
  // A refused set of locks must leave the earlier one in force, since the solvers are compared to
  // the bit after the reset.
  EXPECT_THROW(used->ApplyLocks({LockOf("F:77b", "KQs", {1, 0})}), PreconditionException);
  // Clears the iteration made before the locks were applied, but not the locks.
  used->Reset();
  for (const auto& solver : {fresh, used}) IterateLightly(*solver, 3);
  EXPECT_TRUE(BitsOf(*fresh) == BitsOf(*used));
  EXPECT_TRUE(used->Snapshot().GetStrategy(NodeOf(*used, "#"), {})->IsLocked);
}

TEST(CfrSolver, FailsAtTheChosenIterationAndStaysReadable) {
  SolverTask task = TwoToneTask();
  task.Control = {.FailAt = 2};
  const auto solver = CreateSolver(task);
  IterateLightly(*solver, 2);
  // Times count from 0, so the iterations at 0 and 1 succeed and the one at 2 is refused,
  // whichever kind it is.
  EXPECT_THAT([&] { solver->Iterate(); }, FailsWith<PreconditionException>("2 not allowed: Time"));
  EXPECT_THAT([&] { solver->IterateSlices(); }, FailsWith<PreconditionException>("2 not allowed: Time"));
  EXPECT_EQ(solver->Finish()->Time(), 2);
}

TEST(CfrSolver, HonoursCancellationButNotAPause) {
  const ControlTokenSource control;
  const auto builder = BuildStatic(TwoToneTask())->ToBuilder();
  const auto solver = CfrSolver::Create(builder, control.Token());
  control.Pause();
  // Would not return if an iteration waited for the pause to end.
  solver->Iterate();
  control.Cancel();
  EXPECT_THROW(solver->IterateSlices(), OperationCanceledException);
  // The cancelled iteration is not counted.
  EXPECT_EQ(solver->Revision(), 1);
  EXPECT_THROW(CfrSolver::Create(builder, control.Token()), OperationCanceledException);
}

TEST(CfrSolverView, KeepsItsMomentWhileANewOneShowsTheCurrentRiver) {
  auto solver = CreateSolver(TwoToneTask());
  const Runouts runouts = Runouts::Parse("5d2c");
  const StructureMeta &turn = NodeOf(*solver, kTurnNode), &river = NodeOf(*solver, kRiverNode);
  solver->Iterate();
  // Both accessors belong to the same moment, but the second is first read at the very end, which
  // shows that values need not have been read earlier to be kept.
  const auto early = solver->GetAccessor(runouts), unread = solver->GetAccessor(runouts);
  const auto turn_values = early->GetCounterfactual(turn, Owner::IP, runouts);
  const auto river_values = early->GetCounterfactual(river, Owner::IP, runouts);

  IterateLightly(*solver, 2);
  // Light iterations leave the turn's values as Iterate published them, while the river's follow
  // the current strategies. Only the full iteration below changes the turn's values.
  EXPECT_EQ(solver->GetAccessor(runouts)->GetCounterfactual(turn, Owner::IP, runouts), turn_values);
  EXPECT_NE(solver->GetAccessor(runouts)->GetCounterfactual(river, Owner::IP, runouts), river_values);
  solver->Iterate();
  EXPECT_NE(solver->GetAccessor(runouts)->GetCounterfactual(turn, Owner::IP, runouts), turn_values);

  solver.reset();
  // The solver is gone, yet the accessor still answers, and for nodes that belong to the solver's
  // tree.
  EXPECT_EQ(unread->GetCounterfactual(turn, Owner::IP, runouts), turn_values);
  EXPECT_EQ(unread->GetCounterfactual(river, Owner::IP, runouts), river_values);
  // A river node needs a river card; with the turn alone there is no answer.
  EXPECT_FALSE(unread->GetCounterfactual(river, Owner::IP, runouts.Parent()));
  EXPECT_FALSE(unread->GetCumulative(river, Owner::IP, runouts.Parent()));
  EXPECT_FALSE(unread->GetStrategy(river, runouts.Parent()));
}

TEST(CfrSolverView, AgreesWithPlayingOutOnEveryStreet) {
  const auto solver = CreateSolver(TwoToneTask());
  IterateLightly(*solver, 3);
  solver->Finish();
  // Taken for one river, while some cases below ask for others, so values for rivers it was not
  // taken for are checked too.
  const auto accessor = solver->GetAccessor(Runouts::Parse("5d2c"));
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"F:10b", ""}, {kTurnNode, "5d"}, {kRiverNode, "5d2c"}, {"F:c:c:T:c:c:R:c", "5d9d"}, {kRiverNode, "Jd2c"}};
  for (const auto& [key, cards] : cases) {
    const StructureMeta& node = NodeOf(*solver, key);
    const Runouts runouts = Runouts::Parse(cards);
    const Street& street = *solver->Static()->Streets().Find(runouts);
    const Cumulative own = accessor->GetCumulative(node, Owner::IP, runouts).value();
    const Cumulative opposing = accessor->GetCumulative(node, Owner::OOP, runouts).value();
    Counterfactual evs = accessor->GetCounterfactual(node, Owner::IP, runouts).value();
    // A counterfactual value is weighted by the opposing range's reach. Dividing by that weight
    // gives the value per deal: 6 at an opposing weight of 3 is 2.
    std::ranges::transform(evs, ComputeValues(street, opposing, Owner::IP), evs.begin(), std::divides());
    const float ev =
        WeightedAverage(street.Pockets(Owner::IP), ComputeFullWeights(street, own, opposing, Owner::IP), evs);
    // The solver's values are offset by an amount that depends on the node and the player, which
    // PlayOut does not include.
    const float shift = solver->Static()->GetBuilder()->StructureEvs.GetShift(node.Index, Owner::IP);
    EXPECT_NEAR(ev - shift, PlayOut(*accessor, Owner::IP, key, runouts).Ev, 1e-3) << key << " " << cards;
  }
}

TEST(CfrSolverView, SeesOneStateDuringIterationsAndLeavesTheirBitsAlone) {
  const auto solver = CreateSolver(TwoToneTask());
  const StructureMeta& river = NodeOf(*solver, kRiverNode);
  std::atomic<int> reads = 0;
  const auto read = [&](std::stop_token stop, Runouts taken, Runouts asked) {
    for (; !stop.stop_requested(); ++reads) {
      const auto accessor = solver->GetAccessor(taken);
      // Value, strategy and action values come from separate reads, so a mixture of two moments
      // would show as a difference here.
      EXPECT_LT(InconsistencyAt(*accessor, river, asked), 1e-3);
      EXPECT_TRUE(accessor->GetCounterfactual(NodeOf(*solver, kTurnNode), Owner::IP, asked));
      EXPECT_GT(solver->SizeOf(), 0);
      EXPECT_THAT(solver->ToString(), testing::StartsWith("CfrSolver{"));
    }
  };
  {
    // Leaving the block makes each jthread request a stop and join, so both readers are done
    // before the solver's bits are taken.
    const std::jthread bound(read, Runouts::Parse("5d2c"), Runouts::Parse("5d2c"));
    const std::jthread unbound(read, Runouts{}, Runouts::Parse("Jd9d"));
    // Neither side lets up, so the loop ends only if neither starves the other.
    while (reads < 10 || solver->Revision() < 10)
      solver->Revision() % 3 ? solver->IterateSlices() : void(solver->Iterate());
  }
  // Repeats the same number of iterations without readers; equal bits show that reading changed
  // nothing.
  const auto quiet = CreateSolver(TwoToneTask());
  IterateLightly(*quiet, solver->Revision());
  EXPECT_TRUE(BitsOf(*solver) == BitsOf(*quiet));
}

TEST(AccessorAdapter, AnswersFromRestoredRowsAsFromTheSolversOwn) {
  const auto solver = CreateSolver(TwoToneTask());
  IterateLightly(*solver, 3);
  solver->Finish();
  const AccessorAdapter solved = solver->Snapshot();
  const Street& turn = *solver->Static()->Streets().Find(Runouts::Parse("5d"));

  const auto backup = std::make_shared<CfrBackup>(solver->Static());
  // Leaves the cumulatives out, so the restored accessor has to work them out from the strategies.
  backup->Preallocate({.WithCumulatives = false});
  EXPECT_THAT(backup->GetCounterfactuals(turn), testing::IsEmpty());
  const auto rows = solved.Backup()->GetCounterfactuals(turn);
  // One row for each of the two players at each turn node.
  ASSERT_EQ(rows.size(), 2 * solver->Static()->Tree().NodesOf(Phase::Turn).size());
  for (const auto& row : rows) backup->WriteCounterfactual(turn, row.Node->Index, row.Owner, row.Content);
  // A row must have the length that its street requires, so a single value is refused.
  EXPECT_THROW(backup->WriteCounterfactual(turn, rows[0].Node->Index, rows[0].Owner, rows[0].Content.first(1)),
               PreconditionException);

  const AccessorAdapter restored(backup, solved.Strategies());
  for (const auto& [node, owner, runouts, content] : rows) {
    EXPECT_EQ(restored.GetCounterfactual(*node, owner, runouts), Counterfactual(content));
    // Recomputed rather than copied, hence the tolerance, whereas the copied values above must
    // match exactly.
    EXPECT_THAT(restored.GetCumulative(*node, owner, runouts).value(),
                Pointwise(FloatNear(1e-6), solved.GetCumulative(*node, owner, runouts).value()));
  }
  EXPECT_FALSE(restored.GetCounterfactual(*rows[0].Node, Owner::IP, Runouts::Parse("4d")));
  EXPECT_FALSE(restored.GetCumulative(NodeOf(*solver, kRiverNode), Owner::IP, Runouts::Parse("5d2c")));
}

TEST(KeyBuilder, GivesTheNormalFormOfAKey) {
  const auto builder = BuildStatic(SmallBettingTask("3cKc8d", "AcAd,AA", "KK"))->ToBuilder();
  // Two locks for the same node and pockets: the later one in the request wins. The result is also
  // put in order, with the root before the node below it, although the request names them the
  // other way round.
  const LockEntry replaced = LockOf("#", "KK", {1, 0}), root = LockOf("#", "KK", {0, 1}),
                  below = LockOf("F:c", "AA", {1, 0});
  const CompoundTaskKey request{
      .Task = builder->Work()->Task(), .Locks = {below, replaced, root}, .TargetExploitability = "2.50%"};
  const KeyBuilder keys{builder, SolverClarification::Create(request, builder->Work())};

  const CompoundTaskKey key = keys.ToCompoundTaskKey();
  EXPECT_EQ(key.Task, ToSolverTask(builder->Work()->ToDto()));
  EXPECT_THAT(key.Locks, ElementsAre(root, below));
  EXPECT_EQ(key.TargetExploitability, "2.5%");
  EXPECT_EQ(key.Pure, std::nullopt);

  const CompoundTaskKey own = KeyBuilder::For(*keys.CreateSolver()).ToCompoundTaskKey();
  EXPECT_EQ(own.Locks, key.Locks);
  // A key made from a solver states this field, while the request left it open.
  EXPECT_EQ(own.Pure, false);

  // Names a node that the tree does not have. Making the key must then fail, with the
  // clarification attached to the failure's data.
  keys.Clarification->SetLocks({LockOf("F:77b", "KK", {1, 0})});
  EXPECT_THAT(
      [&] { keys.ToCompoundTaskKey(); },
      testing::Throws<Failure>(testing::Property(&Failure::Data, testing::Contains(testing::Key("Clarification")))));
}

}  // namespace
}  // namespace quandrel
