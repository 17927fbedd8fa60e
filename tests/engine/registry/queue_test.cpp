/*
 * Runs solves through a user's engine and checks which entry gets a solver, when it gives it up
 * and what becomes of the others. Time is mostly the fixture's manual clock: Tick moves the queue
 * on, while WaitFor and WaitUntil wait for work that runs in the background. Solves made with
 * kNever keep running until something stops or displaces them, so they hold a place for as long as
 * a test needs. Shutdown ends the engine, and the next call to Engine works from what was stored.
 */
#include "engine/activity/cfr_solver_activity.h"
#include "support/engine_fixture.h"

namespace quandrel {
namespace {

using enum HistoryStatus;
using namespace std::chrono_literals;

class EngineQueue : public EngineFixture {
 protected:
  // A requested mode takes effect later, so this polls what the solver itself reports. An entry
  // has no activity until its solve starts, hence the check before the statistics are read.
  void WaitForMode(const Guid& id, SolverMode mode) {
    WaitUntil([&] { return Meta(id).Activity() && Meta(id).Activity()->GetStatistics().WorkMode == mode; });
  }
};

TEST_F(EngineQueue, StartsStopsResumesAndCancelsInTurn) {
  const Guid first = WaitFor(Enqueue(SmallKey("Kc8c3c", kNever)), Running);
  const Guid second = Enqueue(SmallKey("Qc7c2c"));
  const Guid third = Enqueue(SmallKey("Jc6c2c"));
  const Guid fourth = Enqueue(SmallKey("Tc5c2c"));
  Tick();
  EXPECT_EQ(Status(second), Enqueued);
  EXPECT_EQ(Registry().CountActiveSolvers(), 1);

  EXPECT_TRUE(Engine().SetRequestedMode(first, SolverMode::StoppedExact));
  // The solve has already been asked to stop, so a second stop changes nothing and gives false.
  EXPECT_FALSE(Engine().SetRequestedMode(first, SolverMode::Stopped));
  const int stopped_at = Dto(WaitFor(first, Ready)).Time.value();
  Tick();
  EXPECT_EQ(Dto(first).ClientStatus, "Paused");
  EXPECT_EQ(Dto(first).Time, stopped_at);
  // A paused solve keeps its place, so the next in the queue does not start.
  EXPECT_EQ(Status(second), Enqueued);
  EXPECT_TRUE(Engine().SetRequestedMode(first, SolverMode::Performance));
  WaitUntil([&] { return Dto(first).Time > stopped_at; });

  // Gives false for an entry that was merely queued and true for the one with a solver, yet both
  // end as Abandoned.
  EXPECT_FALSE(Engine().Abandon(third));
  EXPECT_TRUE(Engine().Abandon(first));
  Tick(4s);
  EXPECT_EQ(Status(second), Enqueued) << "within the quiet time";
  // Four seconds were too few; the fifth ends the quiet time and lets the second start.
  Tick(1s);
  WaitFor(second, Finished);
  EXPECT_EQ(Status(fourth), Enqueued);
  Tick();
  WaitFor(fourth, Finished);
  Tick();
  EXPECT_EQ(Status(first), Abandoned);
  EXPECT_EQ(Status(third), Abandoned);
  // The second and the fourth: the first gave its solver up, and the third never had one.
  EXPECT_EQ(Registry().CountSolvers(), 2);
}

TEST_F(EngineQueue, TheLatestCalculationWinsAndTheOneItDisplacedComesBack) {
  const Guid displaced = Calculate(SmallKey("Kc8c3c", kNever));
  Solve(SmallKey("Qc7c2c"));
  // Displaced means queued again, not abandoned, so the next pass can start it once the newer
  // solve has finished.
  EXPECT_EQ(Status(displaced), Enqueued);
  EXPECT_EQ(Engine().Solvers(), 1);
  Tick();
  WaitFor(displaced, Running);
}

TEST_F(EngineQueue, QueueingARunningEntryAgainKeepsItsSolve) {
  const Guid id = WaitFor(Calculate(SmallKey("Kc8c3c", kNever)), Running);
  const Guid solution = Meta(id).Solution->Id();
  Engine().Enqueue(id, kSource);
  Tick(3min);
  ASSERT_EQ(Status(id), Running);
  // The same solution id shows that the solve went on and was not started afresh.
  EXPECT_EQ(Meta(id).Solution->Id(), solution);
}

TEST_F(EngineQueue, AUserStopSparesOneAndAResumeRestoresTheLastMode) {
  services_.Settings.ActiveSolversLimit = 2;
  const Guid one = WaitFor(Calculate(SmallKey("Kc8c3c", kNever)), Running);
  const Guid two = WaitFor(Calculate(SmallKey("Qc7c2c", kNever)), Running);
  Engine().SetRequestedMode(one, SolverMode::Report);
  // A mode set on one entry leaves the engine's own mode as it was.
  EXPECT_EQ(Engine().Mode(), SolverMode::Performance);

  EXPECT_TRUE(Engine().SetUserMode(SolverMode::StoppedExact, two));
  // The engine is already stopped, so this gives false and does not reach the entry spared above.
  EXPECT_FALSE(Engine().SetUserMode(SolverMode::StoppedExact));
  EXPECT_EQ(Dto(one).RequestedMode, "StoppedExact");
  EXPECT_EQ(Dto(two).RequestedMode, "Performance");

  // The mode passed here is not the one applied: both entries get Report, the last mode requested
  // before the stop, even the one that was running in Performance.
  EXPECT_TRUE(Engine().SetUserMode(SolverMode::Accurate));
  EXPECT_EQ(Dto(one).RequestedMode, "Report");
  EXPECT_EQ(Dto(two).RequestedMode, "Report");
}

TEST_F(EngineQueue, ACalculationLiftsAnEarlierStopButNotALaterOne) {
  Engine().SetUserMode(SolverMode::Stopped);
  const Guid id = Add(SmallKey("Kc8c3c", kNever));
  // Without ResumeEngine the earlier stop holds, so the solve starts in the stopped mode.
  Engine().Calculate(id, kSource, {.ResumeEngine = false});
  WaitForMode(id, SolverMode::Stopped);
  Engine().Calculate(id, kSource);
  WaitForMode(id, SolverMode::Performance);

  // The stop comes while the calculation is still being prepared.
  Shutdown();
  // Taken after Shutdown, so the callback stops the same engine that Calculate runs on.
  UserSolutionEngine& engine = Engine();
  transport_->On("GetStaticBuilders", [&](auto&&...) { engine.SetRequestedMode(id, SolverMode::Stopped); });
  engine.Calculate(id, kSource);
  WaitForMode(id, SolverMode::Stopped);
  // No solving time has passed, so the stop held from the start.
  EXPECT_EQ(Dto(id).Time, 0);
}

TEST_F(EngineQueue, AQueuedEntryThatIsOnDiskIsOpenedInItsTurn) {
  const Guid stored = Solve(SmallKey());
  Shutdown();
  const Guid running = WaitFor(Calculate(SmallKey("Qc7c2c", kNever)), Running);
  Engine().Enqueue(stored, kSource);
  Tick();
  EXPECT_EQ(Status(stored), File) << "while another is solved";
  Engine().Abandon(running);
  Tick();
  WaitFor(stored, Finished);
}

TEST_F(EngineQueue, TheLeastRecentSolutionLeavesMemoryButKeepsItsFile) {
  services_.Settings.AllSolversLimit = 2;
  std::vector<Guid> ids;
  for (const char* flop : {"Kc8c3c", "Qc7c2c", "Jc6c2c"}) {
    ids.push_back(Solve(SmallKey(flop)));
    Tick(ids.size() < 3 ? 6s : 1s);
  }
  // Asking for the first again makes it the most recent, which leaves the second as the one unused
  // for longest when the limit of two is applied.
  Solve(SmallKey("Kc8c3c"));
  Tick();
  EXPECT_EQ(Status(ids[0]), Finished);
  EXPECT_EQ(Status(ids[1]), File);
  EXPECT_EQ(Status(ids[2]), Finished);
}

TEST_F(EngineQueue, AFinishedEntryIsPublishedWithItsTimeAndEvs) {
  const Guid id = Solve(SmallKey());
  const HistoryRecordDto shown = Dto(id);
  Tick();
  // Drops what is in memory, so the values below come from the stored record.
  Shutdown();
  const HistoryRecord record = Meta(id).History();
  EXPECT_EQ(record.Calculated, clock_->UtcNow());
  EXPECT_EQ(record.Evs, (Pair<double>{*shown.IpEv, *shown.OopEv}));
  EXPECT_EQ(record.TreeSize, shown.TreeSize);
}

TEST_F(EngineQueue, AStartThatWaitsThirtySecondsForItsTurnIsGivenUp) {
  const Guid stored = Solve(SmallKey());
  Shutdown();
  const Completion<> loading;
  transport_->On("GetStatic?", [=](const HttpRequest&, const std::stop_token& stop) {
    loading.TrySetResult();
    // Sleeps on the system clock, so advancing the manual clock below does not end the load; a
    // stop request does.
    Clock::System()->SleepFor(2min, stop);
  });
  Engine().Calculate(stored, kSource);
  // The first start must be under way before the second is asked for, or the second might not have
  // to wait.
  loading.Wait();
  const Guid waiting = Calculate(SmallKey("Qc7c2c"));
  // Each poll moves the manual clock by 10 seconds, so the limit passes after a few polls without
  // a real wait of that length.
  WaitUntil([&] {
    clock_->Advance(10s);
    return Status(waiting) == Abandoned;
  });
  EXPECT_EQ(Status(stored), Loading);  // Its file is still being read.
}

}  // namespace
}  // namespace quandrel
