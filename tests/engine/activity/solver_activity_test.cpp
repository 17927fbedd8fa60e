/*
 * Tests a solve as its callers see it: modes and commands, sampling of exploitability, saving and
 * restoring, queries during the run, and report texts. CfrSolverActivity works in a flow of its
 * own, so the tests steer it with commands and hooks and wait for a status or for its end before
 * they compare. Several results must equal those of an undisturbed solve of the same key exactly,
 * so a command or query that leaves a trace in the numbers fails the test. The last two tests use
 * CfrSolverSimpleActivity, which does its work within the call to Run.
 */
#include <atomic>
#include <new>

#include "domain/errors/http_response_exception.h"
#include "engine/activity/activity_fixture.h"
#include "engine/activity/cfr_solver_simple_activity.h"
#include "engine/storage/file_system.h"
#include "solver/accessor/street_info_builder.h"
#include "solver/cfr_solver.h"
#include "support/manual_clock.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using enum HistoryStatus;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

// Samples taken during an iteration carry a half, so 24.5 belongs to iteration 25. A whole number
// marks a measurement at rest.
std::vector<double> SampleTimes(const SolverStatistics& statistics) {
  std::vector<double> times;
  for (const auto& record : statistics.ExploitabilityHistory->Records()) times.push_back(record.Time);
  return times;
}

// Fails at once on an unknown code, so callers can use the reference without a check.
const StructureMeta& NodeOf(const ISolverAccessor& accessor, std::string_view code) {
  return Preconditions::NotNull(accessor.Static()->Tree().MetaByKey(code), code);
}

/// Moves on by a fixed step whenever it is read.
class TickingClock final : public Clock {
 public:
  explicit TickingClock(Duration step) : step_(step) {}

  DateTime UtcNow() const override { return System()->UtcNow(); }
  // Time depends on the number of readings alone: a step of 3 s gives 3, 6, 9 s, and a step of 0
  // makes time stand still. This keeps the sampling times below repeatable. The counter is mutable
  // because reading is const, and atomic so that several threads may read the clock.
  Duration Read() const override { return step_ * ++readings_; }
  bool SleepFor(Duration duration, std::stop_token stop) const override { return System()->SleepFor(duration, stop); }

 private:
  Duration step_;
  mutable std::atomic<int> readings_ = 0;
};

class SolverActivity : public ActivityFixture {
 protected:
  // The options are a copy, so the caller's mode is untouched. The wait ensures that the flow has
  // come to rest before a test sends its commands.
  std::shared_ptr<CfrSolverActivity> StartStopped(const CompoundTaskKey& key, CfrSolverActivity::Options options = {}) {
    options.Mode = SolverMode::Stopped;
    const auto activity = Start(key, options);
    WaitUntil([&] { return activity->GetStatistics().WorkMode == SolverMode::Stopped; });
    return activity;
  }
};

TEST_F(SolverActivity, SolvesToItsTargetSavesAndIsRestoredWithoutSolving) {
  const CompoundTaskKey key = SmallKey();
  const auto solved = Solve(key, {.Store = store_});
  const SolverStatistics statistics = solved->GetStatistics();
  ASSERT_EQ(statistics.Status, Finished);
  // Checkpoints come every 25 iterations, and a solve that meets its target ends on one.
  EXPECT_EQ(*statistics.Time % 25, 0);
  EXPECT_LE(statistics.Exploitability->Value(), 0.03 * statistics.Exploitability->Scale());
  EXPECT_EQ(statistics.Exploitability->Time(), *statistics.Time) << "confirmed on strategies at rest";
  const auto samples = statistics.ExploitabilityHistory->Records();
  EXPECT_GT(samples.at(samples.size() - 2).Relative, 0.03) << "it stops at the first checkpoint within the target";
  EXPECT_NE(solved->GetRiverRunoutsBackup(), nullptr);
  // A finished solve declines a new target, even its own key.
  EXPECT_FALSE(solved->Retarget(key));

  // With the same key and store the solution is read back: the activity has already ended when
  // Start returns, and it has no samples of its own.
  const auto restored = Start(key, {.Store = store_});
  EXPECT_TRUE(restored->Ended().IsCompleted());
  EXPECT_EQ(restored->Status(), Finished);
  EXPECT_EQ(restored->GetStatistics().Exploitability, statistics.Exploitability);
  EXPECT_THAT(SampleTimes(restored->GetStatistics()), IsEmpty());
}

TEST_F(SolverActivity, MeasuresTheIterationsThatItsModeAsksForUntilItFails) {
  struct Case {
    SolverMode Mode;
    int FailAt;
    std::chrono::seconds Tick;
    std::vector<double> Samples;
  };
  // With a clock at rest, accurate mode samples the first four iterations and then 24.5. With 3 s
  // passing at each reading it also samples 5.5 and 7.5 before it fails at 9. Report mode samples
  // each iteration up to the failure.
  const Case cases[] = {{SolverMode::Performance, 52, std::chrono::seconds(9), {0.5, 1.5, 2.5, 24.5, 49.5}},
                        {SolverMode::Accurate, 26, std::chrono::seconds(0), {0.5, 1.5, 2.5, 3.5, 24.5}},
                        {SolverMode::Accurate, 9, std::chrono::seconds(3), {0.5, 1.5, 2.5, 3.5, 5.5, 7.5}},
                        {SolverMode::Report, 5, std::chrono::seconds(0), {0.5, 1.5, 2.5, 3.5, 4.5}}};
  context_.Settings.AllowExceptionsReporting = true;
  for (const Case& each : cases) {
    SCOPED_TRACE(ToStringSafe(each.Mode));
    // Without a target the solve goes on until the failure that Control sets for the given
    // iteration.
    CompoundTaskKey key = SmallKey(std::nullopt);
    key.Task->Control = SolverControl{each.FailAt};
    const SolverStatistics statistics =
        Solve(key, {.Mode = each.Mode, .Clock = std::make_shared<TickingClock>(each.Tick)})->GetStatistics();
    EXPECT_THAT(SampleTimes(statistics), ElementsAreArray(each.Samples));
    // In report mode the final figure is from 5, later than the last sample at 4.5. In the other
    // modes the last sample is the final figure.
    EXPECT_EQ(statistics.Exploitability->Time(), each.Mode == SolverMode::Report ? 5 : each.Samples.back());
    EXPECT_EQ(statistics.Status, Failed);
    EXPECT_EQ(statistics.Time, each.FailAt);
    EXPECT_THAT(MessageOf(statistics.ErrorReport->Exception), HasSubstr("not allowed: Time"));
  }
}

TEST_F(SolverActivity, StopsMeasuresExactlyResumesAndIsCancelled) {
  const auto activity = StartStopped(SmallKey(std::nullopt));
  EXPECT_EQ(activity->GetStatistics().Time, 0);
  // A solve at rest declines another request to stop. Below, Stopped after StoppedExact is
  // declined too, so the exact measurement still takes place.
  EXPECT_FALSE(activity->SetRequestedMode(SolverMode::Stopped));
  EXPECT_TRUE(activity->Retarget(SmallKey(std::nullopt))) << "a stopped solve takes commands";

  EXPECT_TRUE(activity->SetRequestedMode(SolverMode::Performance));
  WaitUntil([&] { return activity->GetStatistics().Time > 4; });
  EXPECT_EQ(activity->Status(), Running);
  EXPECT_TRUE(activity->SetRequestedMode(SolverMode::StoppedExact));
  EXPECT_FALSE(activity->SetRequestedMode(SolverMode::Stopped));
  WaitUntil([&] { return activity->Status() == Ready; });
  const SolverStatistics stopped = activity->GetStatistics();
  // The last sample lies at the whole time, not at a half, so it was measured after the solver
  // came to rest.
  EXPECT_EQ(SampleTimes(stopped).back(), *stopped.Time);
  // Two readings agree, so the stopwatch stands still while the solve is stopped.
  EXPECT_EQ(activity->GetStatistics().RunningStopwatch, stopped.RunningStopwatch);

  // A weak pointer, so that the test does not itself keep alive the data whose release it checks.
  const std::weak_ptr<const CfrStatic> data = activity->Static();
  activity->Control().Cancel();
  activity->Ended().Wait();
  EXPECT_EQ(activity->Status(), Cancelled);
  EXPECT_TRUE(data.expired());
}

TEST_F(SolverActivity, ABegunSaveOutlivesDisposalAndHoldsNoRegrets) {
  // Two completions hold the save open: one tells that the store was reached, the other lets it go
  // on. The hook's copies share their state with these.
  const Completion<> saving;
  const Completion<> go_on;
  store_->BeforeStore = [=] {
    saving.TrySetResult();
    go_on.Wait();
  };
  const auto activity = Start(SmallKey(), {.Store = store_});
  saving.Wait();
  EXPECT_EQ(activity->Status(), Saving);
  // The solver's memory is already given up during the save, yet results can still be queried.
  EXPECT_EQ(activity->GetStatistics().SizeOf, 0);
  EXPECT_NE(activity->GetAccessor({}), nullptr);

  // Disposal does not break off the save. The activity ends only after the store is let go, with
  // status Cancelled but with the solution stored.
  activity->Dispose();
  EXPECT_FALSE(activity->Ended().IsCompleted());
  go_on.TrySetResult();
  activity->Ended().Wait();
  EXPECT_EQ(activity->Status(), Cancelled);
  EXPECT_EQ(activity->Viewer(), nullptr);
  EXPECT_TRUE(store_->Find(activity->GetCompoundTaskKey()));
}

TEST_F(SolverActivity, AFailedSaveKeepsTheSolutionReportsItWithoutItsExceptionAndIsTriedAgain) {
  struct Case {
    const char* Name;
    std::exception_ptr Failure;
    ErrorReportDto Report;
  };
  // The general report, expected where the failure carries none of its own. The second case wraps
  // an HttpResponseException, whose report is found inside and used instead.
  ErrorReportDto unsaved = errors::kContactSupport;
  unsaved.Message = "The solution could not be saved";
  const Case cases[] = {
      {"a fault of the disk", std::make_exception_ptr(IOException("Could not write: No space left on device")),
       unsaved},
      {"a failure with a report of its own",
       std::make_exception_ptr(
           Failure("Saving failed", std::make_exception_ptr(HttpResponseException(errors::kNoAccess)))),
       errors::kNoAccess},
      {"running out of memory", std::make_exception_ptr(std::bad_alloc()), unsaved},
  };
  const CompoundTaskKey key = SmallKey();
  // Solved without a store, as the reference for the cases: a failed save must not change the
  // result.
  const Exploitability solved = *Solve(key)->GetStatistics().Exploitability;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.Name);
    const auto store = std::make_shared<MemoryStore>();
    // The flag is atomic because the activity's flow reads it in the hook while the test switches
    // it off.
    std::atomic<bool> fails = true;
    store->BeforeStore = [&] {
      if (fails) std::rethrow_exception(each.Failure);
    };
    const auto activity = Solve(key, {.Store = store});
    EXPECT_EQ(activity->Status(), Finished);
    EXPECT_EQ(activity->GetErrorReport(), (ErrorReport{each.Report, nullptr}));
    EXPECT_EQ(*activity->GetStatistics().Exploitability, solved);
    EXPECT_NE(activity->GetAccessor({}), nullptr);
    EXPECT_FALSE(store->Find(key));

    // A second failure leaves the same report, and another attempt is still accepted.
    ASSERT_TRUE(activity->SaveAgain());
    WaitUntil([&] { return activity->Status() == Finished; });
    EXPECT_EQ(activity->GetErrorReport(), (ErrorReport{each.Report, nullptr}));

    fails = false;
    ASSERT_TRUE(activity->SaveAgain());
    WaitUntil([&] { return activity->Status() == Finished; });
    // Success clears the report. After that nothing is left to save, so a further attempt is
    // declined.
    EXPECT_EQ(activity->GetErrorReport(), std::nullopt);
    const std::optional<CfrViewer::Data> stored = store->Find(key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->Exploitability, solved);
    EXPECT_FALSE(activity->SaveAgain()) << "saved already";
  }
}

TEST_F(SolverActivity, ARetargetedSolveEqualsAFreshOne) {
  CompoundTaskKey locked = SmallKey("4%");
  locked.Locks = {AlwaysBet("F")};
  CompoundTaskKey refused = SmallKey();
  refused.Locks = {AlwaysBet("F:nowhere")};

  const auto activity = Start(SmallKey(std::nullopt), {.Store = store_});
  WaitUntil([&] { return activity->GetStatistics().Time > 30; });
  const CompoundTaskKey before = activity->GetCompoundTaskKey();
  // The lock names an unknown node. The refusal leaves both the key and the progress of more than
  // 30 iterations as they were.
  EXPECT_THROW(activity->Retarget(refused), PreconditionException);
  EXPECT_EQ(activity->GetCompoundTaskKey(), before);
  EXPECT_GT(activity->GetStatistics().Time, 30);

  // The new key brings a lock and a target, and the solve starts over. Equal exploitability and
  // sample times show that nothing of the earlier iterations remains.
  ASSERT_TRUE(activity->Retarget(locked));
  activity->Ended().Wait();
  const auto fresh = Solve(locked);
  EXPECT_EQ(*activity->GetStatistics().Exploitability, *fresh->GetStatistics().Exploitability);
  EXPECT_EQ(SampleTimes(activity->GetStatistics()), SampleTimes(fresh->GetStatistics()));
  // The fresh solve had no store, so the entry under its key was saved by the retargeted one.
  EXPECT_TRUE(store_->Find(fresh->GetCompoundTaskKey()));
}

TEST_F(SolverActivity, ARetargetThatTimesOutIsWithdrawn) {
  const auto clock = std::make_shared<ManualClock>();
  const auto activity = StartStopped(SmallKey("5%"), {.Clock = clock});

  // The flow takes no command from its next turn until the pause ends.
  activity->Control().Pause();
  activity->SetRequestedMode(SolverMode::Performance);
  WaitUntil([&] { return activity->GetStatistics().WorkMode != SolverMode::Stopped; });
  // Retarget blocks until the flow takes the command, so it is called from another flow.
  const Completion<bool> late = StartFlow([=] { return activity->Retarget(SmallKey("50%")); });
  // The clock may move only once Retarget sleeps on it. Otherwise the five minutes could pass
  // before its wait began, and it would not time out.
  clock->WaitForSleepers(1);
  clock->Advance(std::chrono::minutes(5));
  late.Wait();
  EXPECT_EQ(HttpResponseException::FindContent(late.Exception()), ErrorReportDto(errors::kSolverMutationTimeout));

  activity->Control().Resume();
  activity->Ended().Wait();
  // The withdrawn request for 50% must not take effect when the flow goes on.
  EXPECT_EQ(activity->GetCompoundTaskKey().TargetExploitability, "5%");
}

TEST_F(SolverActivity, QueriesChangeNoResultAndSurviveDisposal) {
  const Runouts river = Runouts::Parse("KcQc");
  const auto activity = StartStopped(SmallKey());
  // One accessor from before the first iteration and one from after the end must both still answer
  // after disposal, when the activity hands out no new ones.
  const auto early = activity->GetAccessorForRunouts(river);
  activity->SetRequestedMode(SolverMode::Performance);
  // Queries run for as long as the solve does. The exact comparison after the loop would show one
  // that disturbed an iteration.
  while (!activity->Ended().IsCompleted()) {
    const auto accessor = activity->GetAccessorForRunouts(river);
    EXPECT_TRUE(accessor->GetCounterfactual(NodeOf(*accessor, "F:c:c:T:c:c:R"), Owner::IP, river));
    EXPECT_THAT(activity->ToStringMultilined(), HasSubstr(activity->Name()));
  }
  EXPECT_EQ(*activity->GetStatistics().Exploitability, *Solve(SmallKey())->GetStatistics().Exploitability);

  const auto late = activity->GetAccessorForRunouts(river);
  activity->Dispose();
  EXPECT_EQ(activity->GetAccessor({}), nullptr);
  for (const auto& accessor : {early, late}) EXPECT_TRUE(accessor->GetStrategy(NodeOf(*late, "F:c:c:T:c:c:R"), river));
}

TEST_F(SolverActivity, AViewerSolvesRiversAgainUnderTheLocks) {
  CompoundTaskKey key = SmallKey();
  // The lock covers the river KcQc alone, so the betting share there must be 1, while Kc3c is
  // solved freely.
  key.Locks = {AlwaysBet("F:c:c:T:c:c:R", "KcQc")};
  const auto activity = Solve(key);
  EXPECT_EQ(activity->GetAccessor({.ForRivers = true}), nullptr);
  const auto viewer = activity->Viewer();
  const StructureMeta& root = NodeOf(*viewer, "F:c:c:T:c:c:R");
  const auto betting = [&](const std::string& runouts) {
    return StreetInfoBuilder(*viewer, root, Runouts::Parse(runouts)).GetStrategyAggregated().value()[1];
  };
  // With one card dealt there is no river strategy to give.
  EXPECT_FALSE(viewer->GetStrategy(root, Runouts::Parse("Kc")));
  EXPECT_FLOAT_EQ(betting("KcQc"), 1);

  // More rivers than are cached, so the first is solved anew by a solver that has served another.
  const float first = betting("Kc3c");
  // 0.5 would be an even split between two actions, and repeating it would prove little.
  EXPECT_NE(first, 0.5f);
  for (const char* other : {"Kc4c", "Kc5c", "Ac3c", "Ac4c", "KcQc"}) betting(other);
  EXPECT_EQ(betting("Kc3c"), first);
}

TEST_F(SolverActivity, ReportsWhatItHas) {
  SolverStatistics statistics;
  // An unset node count leaves two spaces in the Size line. The report names an unknown status,
  // while the multi-line text leaves it out.
  EXPECT_EQ(statistics.ToReport(), "Status: Unknown[null]\nSize:  nodes\n");
  EXPECT_EQ(statistics.ToStringMultilined("  "), "  Size:  nodes\n");

  // Sample values for the formats: 1500 ms print as 1.50s, and 1536 bytes as 1.5Kb because 1536 /
  // 1024 = 1.5.
  statistics = {.Status = Running,
                .RunningStopwatch = std::chrono::milliseconds(1500),
                .Time = 25,
                .Revision = 7,
                .WorkMode = SolverMode::Accurate,
                .SizeOf = 1536,
                .IsRiverRunoutsBackup = false};
  EXPECT_EQ(statistics.ToReport(),
            "Status: Running[null]\nTime: 25\nRevision: 7\nSize:  nodes\nRunningStopwatch: 1.50s\n"
            "WorkMode: Accurate\nSizeOf: 1.5Kb\nIsRiverRunoutsBackup: False\n");
  EXPECT_EQ(statistics.ToString(),
            "SolverStatistics{Running, Time=25, Revision=7, RunningStopwatch=1.50s, WorkMode=Accurate, "
            "IsRiverRunoutsBackup=False}");

  const auto activity = Solve(SmallKey());
  EXPECT_THAT(activity->GetStatistics().ToReport(),
              AllOf(HasSubstr("Size: " + std::to_string(activity->Builder()->Tree().Count()) + " nodes\n"),
                    HasSubstr("2c7c9c"), HasSubstr("\nExploitabilityHistory: [0.5] ")));
}

using SimpleActivity = ActivityFixture;

TEST_F(SimpleActivity, RunsInCyclesToItsLimitOrItsTarget) {
  SolverTask task = *SmallKey().Task;
  task.Rules.front().Phase = Phase::Flop;
  const auto builder = BuilderOf(task);
  CfrSolverSimpleActivity limited(CfrSolver::Create(builder), {.SlicesPerIteration = 4, .IterationLimit = 10});
  limited.Run();
  EXPECT_EQ(limited.GetStatistics().Status, Ready);
  // Cycles of four iterations are sampled at 3.5 and 7.5. The limit of 10 cuts the third short
  // after iteration 11, with samples at 10.5 and, at rest, at 11.
  EXPECT_THAT(SampleTimes(limited.GetStatistics()), ElementsAre(0, 3.5, 7.5, 10.5, 11));

  CfrSolverSimpleActivity aimed(CfrSolver::Create(builder), {.SlicesPerIteration = 5, .TargetRelative = 0.005f});
  aimed.Run();
  const auto samples = aimed.GetStatistics().ExploitabilityHistory->Records();
  // Adding 0.5 turns a sample's time into its iteration, such as 24.5 into 25. The first sample
  // below the level counts.
  const auto first_below = [&](double level) {
    return std::ranges::find_if(samples, [=](const auto& sample) { return sample.Relative < level; })->Time + 0.5;
  };
  EXPECT_EQ(aimed.TimeFor1Percent()->Iterations, first_below(0.01));
  EXPECT_EQ(aimed.TimeFor05Percent()->Iterations, first_below(0.005));
  EXPECT_EQ(aimed.GetStatistics().Time, first_below(0.005));
  EXPECT_THAT(aimed.ToStringMultilined(), HasSubstr("  1% limit reached in ("));
}

TEST_F(SimpleActivity, RaisesItsFailure) {
  SolverTask task = *SmallKey().Task;
  task.Control = SolverControl{3};
  CfrSolverSimpleActivity activity(CfrSolver::Create(BuilderOf(task)), {});
  // Run throws the failure to its caller as well as recording the status, while CfrSolverActivity
  // above reports it through its statistics.
  EXPECT_THAT([&] { activity.Run(); }, FailsWith("not allowed: Time"));
  EXPECT_EQ(activity.GetStatistics().Status, Failed);
}

}  // namespace
}  // namespace quandrel
