/*
 * Drives whole solves through a running host by named calls and checks the replies, the history
 * entries and the solution files that they leave. A typical test begins a solve, waits for its
 * entry to reach a status or make progress, and only then acts on it, since solving goes on in the
 * background. Endless solves hold the queue, so that entries begun behind them stay waiting until
 * the test cancels the one in front. Several tests also restart the host, or stop the service
 * behind it, to see what survives in files and what lived only in memory.
 */
#include "domain/api/calculate_batch.h"
#include "domain/api/edit_strategy.h"
#include "domain/api/get_aggregated_runouts_info.h"
#include "domain/api/get_buckets.h"
#include "domain/api/get_exploitability_report.h"
#include "domain/api/get_history.h"
#include "domain/api/get_structure_ranges.h"
#include "harness/service_link.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::Optional;
using testing::SizeIs;

// Holds the waits that the tests share. A solve from BeginEndlessSolve ends only when a test
// cancels it or the host goes down, so whatever is queued behind it needs that cancel to get its
// turn.
class SolvingTest : public HostTest {
 protected:
  /// Begins a solve that never reaches its target, and waits for its first iterations.
  Guid BeginEndlessSolve() {
    // Waiting for progress before returning makes the solve surely under way, so that a later
    // Queue call finds it in front.
    const Guid id = player_.Begin("Calculate", {EndlessKey()});
    AwaitProgress(id);
    return id;
  }

  // The qualified name is needed: inside the class, this one-parameter member hides the function
  // of the namespace.
  void AwaitProgress(const Guid& id) { harness::AwaitProgress(player_, id); }

  // ClientStatus is a different field from HistoryStatus: tests look for "Enqueued", "Paused",
  // "Running" and "Abandoned" here, and for "File" and "Failed" there.
  void AwaitClientStatus(const Guid& id, std::string_view status) {
    player_.Await(id, [&](const HistoryRecordDto& entry) { return entry.ClientStatus == status; });
  }

  // After a restart this list still holds entries known from their files, while the History of
  // Poll can be empty.
  std::vector<HistoryRecordDto> HistoryOf(const Player& player) {
    return player.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
  }
};

TEST_F(SolvingTest, ATreeIsBuiltWithoutSolving) {
  // The last argument limits the depth: 0 gives the whole tree and 1 the smaller flop part, whose
  // TreeSize still counts the nodes of the whole.
  const auto whole = player_.Call("BuildStructureTree", {*SmallKey().Task, 0}).As<SolverTreeDto>();
  const auto flop = player_.Call("BuildStructureTree", {*SmallKey().Task, 1}).As<SolverTreeDto>();
  EXPECT_EQ(whole.Nodes.value().size(), whole.TreeSize.value());
  EXPECT_LT(flop.Nodes.value().size(), whole.Nodes->size());
  EXPECT_EQ(flop.TreeSize, whole.TreeSize);
  EXPECT_THAT(HistoryOf(player_), IsEmpty());
}

TEST_F(SolvingTest, AFinishedSolutionAnswersEveryQuery) {
  const HistoryRecordDto entry = player_.Solve(SmallKey());
  const Guid& id = entry.Id;
  EXPECT_EQ(player_.Call("GetSolverKey", {id}).As<CompoundTaskKeyDto>().TargetExploitability, "2%");
  EXPECT_THAT(player_.Call("GetReport", {id}).Text(), testing::HasSubstr("Exploitability"));

  const auto samples = player_.Call("GetExploitabilityHistory", {id}).As<GetExploitabilityReportApi::Result>().Records;
  ASSERT_THAT(samples, Optional(testing::Not(IsEmpty())));
  // The target "2%" read back above is 0.02 as a fraction, and the last sample is the one that
  // must have reached it.
  EXPECT_LE(samples->back().ExploitabilityRelative, 0.02);

  const auto solution = player_.Call("GetSolverStatic", {id}).As<SolverStaticDto>();
  const auto ranges = player_.Call("GetStructureRanges", {GetStructureRangesApi::Input{id}});
  EXPECT_THAT(ranges.As<GetStructureRangesApi::Result>().Probabilities,
              Optional(SizeIs(solution.Nodes.value().size())));
  const auto buckets = player_.Call("GetBuckets", {GetBucketsApi::Input{id, "F", "IP"}});
  EXPECT_THAT(buckets.As<GetBucketsApi::Result>().Buckets, Optional(SizeIs(solution.IPPockets.value().size())));
  // The place names one turn card, 2c, but the answer covers each card that the flop leaves: 52 -
  // 3 = 49.
  const auto turns = player_.Call("GetAggregatedRunoutsInfo", {NodeRequestDto{id, "F:c:c:T", "2c"}});
  EXPECT_THAT(turns.As<GetAggregatedRunoutsInfoApi::Result>().OOP.value().Content, Optional(SizeIs(49)));

  // Entries belong to the user who began them: with the same id, another user gets nothing, and
  // the solve does not show up in that user's history.
  EXPECT_EQ(other_.Call("GetSolverStatic", {id}), kNothing);
  EXPECT_THAT(HistoryOf(other_), IsEmpty());
}

// Poll tells of a failure with its code alone, and the report gives the reason, even of one that came before the solve.
TEST_F(SolvingTest, AReportWithoutASolutionHoldsTheSessionAndAnyFailure) {
  // Solved first so that a file exists for the second half of the test, which asks for its report
  // after a restart.
  const HistoryRecordDto solved = player_.Solve(SmallKey());
  CompoundTaskKeyDto unsizable = SmallKey();
  unsizable.Task->Flop = "Kd8h3c";
  unsizable.Task->Rules = FromJsonText<NullableList<RaiseRuleDto>::value_type>(
      R"([{"state": "Bet", "phase": "Flop", "actions": ["Auto1"]}, {"actions": ["huge"]}])");
  const HistoryRecordDto failed =
      player_.Await(player_.Begin("Calculate", {unsizable}),
                    [](const HistoryRecordDto& entry) { return entry.HistoryStatus == "Failed"; });
  EXPECT_EQ(failed.ErrorCode, "QD3000");
  EXPECT_THAT(player_.Call("GetReport", {failed.Id}).Text(),
              AllOf(testing::StartsWith("Status: Failed["), testing::HasSubstr(R"("huge" is no bet size)"),
                    testing::HasSubstr("\nSession: ")));

  machine_.AwaitKept(std::span(&solved.Id, 1));
  host_.Restart();
  player_.Poll();  // The session's engine lists its history, whose solutions are still on disk.
  // Nothing has opened the file since the restart, so the report knows the session but neither a
  // status nor an exploitability.
  EXPECT_THAT(player_.Call("GetReport", {solved.Id}).Text(),
              AllOf(testing::StartsWith("Status: Unknown[null]\n"), testing::HasSubstr("\nSession: "),
                    testing::Not(testing::HasSubstr("Exploitability"))));
}

TEST_F(SolvingTest, ASolutionOutlivesAKilledHostUntilItIsDeleted) {
  const HistoryRecordDto solved = player_.Solve(SmallKey());
  ASSERT_THAT(machine_.SavedSolutions(), SizeIs(1));
  // Compared again after the solution is loaded, to show that opening a file does not write it
  // anew.
  const auto saved_at = last_write_time(machine_.SavedSolutions()[0]);

  machine_.AwaitKept(std::span(&solved.Id, 1));
  // SIGKILL leaves the process no chance to save on its way out, so what is found afterwards was
  // on disk before.
  host_.Restart(SIGKILL);
  EXPECT_THAT(player_.Poll().History, Optional(IsEmpty()));
  EXPECT_THAT(HistoryOf(player_), ElementsAre(Field(&HistoryRecordDto::Id, solved.Id)));
  const HistoryRecordDto loaded = player_.Await(player_.Begin("CalculateHistory", {solved.Id, 0}));
  // An equal solving time shows that the result was read from the file, as a second solve would
  // hardly take exactly as long.
  EXPECT_EQ(loaded.Time, solved.Time);
  EXPECT_NEAR(loaded.OopEv.value(), solved.OopEv.value(), 0.01);
  EXPECT_EQ(last_write_time(machine_.SavedSolutions().at(0)), saved_at);

  EXPECT_EQ(other_.Call("Delete", {solved.Id}), kFalse);
  EXPECT_EQ(player_.Call("Delete", {solved.Id}), kTrue);
  EXPECT_THAT(machine_.SavedSolutions(), IsEmpty());
  // Deleting twice succeeds twice: the reply tells that the file is gone, not that this call
  // removed it.
  EXPECT_EQ(player_.Call("Delete", {solved.Id}), kTrue);
}

// A deleted solution stays readable in memory, and is saved again once it is asked for, however that is, and also when
// another solve keeps it waiting in the queue: what reads finished is on disk, from the answer to the asking on, in
// this process and the next.
TEST_F(SolvingTest, ASolutionAskedForAgainAfterItsFileWasDeletedIsSavedAgain) {
  const HistoryRecordDto solved = player_.Solve(SmallKey());
  struct Asking {
    const char* Name;
    std::vector<Argument> Arguments;
    bool IsBehindAnother = false;
  };
  const Asking askings[] = {{"Calculate", {SmallKey()}},
                            {"CalculateHistory", {solved.Id, 0}},
                            {"Queue", {SmallKey()}},
                            {"Queue", {SmallKey()}, true}};
  for (const auto& [name, arguments, is_behind_another] : askings) {
    SCOPED_TRACE(std::string(name) + (is_behind_another ? " behind another" : ""));
    // Each round starts from the same state, a solution in memory without a file, because the
    // round before has saved it again.
    ASSERT_EQ(player_.Call("Delete", {solved.Id}), kTrue);
    ASSERT_THAT(machine_.SavedSolutions(), IsEmpty());
    EXPECT_EQ(player_.Entry(solved.Id).FileSize, std::nullopt);
    // The other solve must begin after the deletion and before the asking, or the asking would not
    // have to wait in the queue.
    const std::optional<Guid> other = is_behind_another ? std::optional(BeginEndlessSolve()) : std::nullopt;
    // The entry is taken from the reply itself, not from a later poll, because the status must be
    // right from the first answer on.
    const HistoryRecordDto answered = AnsweredEntry(player_.Call(name, arguments));
    EXPECT_EQ(answered.Id, solved.Id);
    EXPECT_NE(answered.HistoryStatus, "Finished") << "not on disk yet";
    if (other) {
      // The solve in front never ends by itself, so without this cancel the wait for the file
      // below would not end either.
      EXPECT_EQ(player_.Call("Cancel", {*other}), kTrue);
    }
    EXPECT_EQ(AwaitOnlyFile(player_, solved.Id).Time, solved.Time) << "saved as it was, not solved again";
  }

  host_.Restart();
  // Contains, not ElementsAre, since the history may also list the endless solve that was
  // cancelled in the last round.
  EXPECT_THAT(HistoryOf(player_), Contains(AllOf(Field(&HistoryRecordDto::Id, solved.Id),
                                                 Field(&HistoryRecordDto::HistoryStatus, "File"))));
}

// A solve under way saves its file when it ends, so a deletion would not hold: it is refused until the solve is given
// up. Paused or queued, a solve is still under way, and so is a queued entry that waits to be opened from its file,
// which it would solve again once that is gone.
TEST_F(SolvingTest, DeleteRefusesAnEntryWhoseSolveIsUnderWay) {
  CompoundTaskKeyDto filed_key = SmallKey();
  filed_key.Task->Flop = "Kd8h3c";
  const Guid filed = player_.Solve(filed_key).Id;
  // Giving up the finished entry leaves its file to open, so that queueing it below makes it wait
  // with the status "File".
  ASSERT_EQ(player_.Call("Cancel", {filed}), kTrue);
  const Guid running = BeginEndlessSolve();
  const Guid queued = player_.Begin("Queue", {SmallKey()});
  AwaitClientStatus(queued, "Enqueued");
  ASSERT_EQ(player_.Call("QueueHistory", {filed}).StatusCode, 200);
  ASSERT_EQ(player_.Entry(filed).HistoryStatus, "File");
  for (const Guid& id : {running, queued, filed}) EXPECT_EQ(player_.Call("Delete", {id}), kFalse);
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(1)) << "the queued entry's file stays";
  ASSERT_EQ(player_.Call("Stop", {running}), kTrue);
  AwaitClientStatus(running, "Paused");
  EXPECT_EQ(player_.Call("Delete", {running}), kFalse);

  // The running solve comes last: cancelled earlier, it would let a waiting entry start. Each
  // entry can be deleted as soon as it is cancelled, and stays listed as "Abandoned".
  for (const Guid& id : {filed, queued, running}) {
    EXPECT_EQ(player_.Call("Cancel", {id}), kTrue);
    EXPECT_EQ(player_.Call("Delete", {id}), kTrue);
    EXPECT_EQ(player_.Entry(id).ClientStatus, "Abandoned");
  }
  EXPECT_THAT(machine_.SavedSolutions(), IsEmpty());

  // An edit, paused from the start so that it cannot finish. Locked at the flop, it solves the whole game again, and
  // needs nothing of its source.
  const Guid source = player_.Solve(SmallKey()).Id;
  // Stopping the whole session before the edit begins is what makes the edit start out paused.
  ASSERT_EQ(host_.Call("UserStop", {session_, nullptr}), kTrue);
  const LockEntryDto lock{.NodeId = "F", .Pockets = {{{"AA,AQs,T9s", PocketEntryDto{.Strategy = {{0.25, 0.75}}}}}}};
  const Guid edit = player_.Begin("EditStrategy", {EditStrategyApi::Input{source, {{lock}}}});
  AwaitClientStatus(edit, "Paused");
  EXPECT_EQ(player_.Call("Delete", {edit}), kFalse);
  EXPECT_EQ(player_.Call("Delete", {source}), kTrue);
  EXPECT_EQ(player_.Call("Cancel", {edit}), kTrue);
  EXPECT_EQ(player_.Call("Delete", {edit}), kTrue);
  EXPECT_THAT(machine_.SavedSolutions(), IsEmpty());
}

TEST_F(SolvingTest, PollListsLightRecordsAccessedSinceAMomentInAnyZone) {
  // The end of a solve counts as one last access, a moment later.
  const HistoryRecordDto entry = player_.Await(player_.Solve(SmallKey()).Id, [](const HistoryRecordDto& record) {
    return record.Accessed == record.Calculated;
  });
  EXPECT_FALSE(entry.Key || entry.Created);

  const auto since = [&](DateTime::Ticks after_access, const char* zone) {
    // Shifts the access time and swaps the final letter of its text for the zone. Two hours later
    // with "+02:00" is the very moment of the access, and two hours earlier plus a tick with
    // "-02:00" is one tick after it. An empty zone leaves the text without any.
    std::string moment = DateTime::FromUtc(entry.Accessed.value().Utc() + after_access).ToString();
    moment.replace(moment.size() - 1, 1, zone);
    return host_.Call("Poll", {session_, moment}).As<PollApi::Result>();
  };
  constexpr DateTime::Ticks kTick{1};
  // The bound is inclusive: asking since the exact access time lists the entry, and one tick later
  // does not.
  EXPECT_THAT(since(0 * kTick, "").History, Optional(SizeIs(1)));
  EXPECT_THAT(since(std::chrono::hours(2), "+02:00").History, Optional(SizeIs(1)));
  EXPECT_THAT(since(kTick - std::chrono::hours(2), "-02:00").History, Optional(IsEmpty()));

  const PollApi::Result later = since(kTick, "Z");
  EXPECT_THAT(later.History, Optional(IsEmpty()));
  // The recent groups do not follow the given moment: the entry is still there although the
  // history is empty.
  EXPECT_THAT(later.RecentGroupped, Optional(ElementsAre(PollApi::RecentGroupDto{{{entry.Id}}})));
  EXPECT_EQ(later.Solvers, 1);
  EXPECT_EQ(later.ActiveSolvers, 0);
  EXPECT_GT(later.AvailableMemory, 0);
  EXPECT_GE(later.TotalMemory, later.AvailableMemory);
  EXPECT_GE(later.Updated, entry.Accessed);
}

TEST_F(SolvingTest, ASolveIsPausedAndResumedAloneOrWithItsSession) {
  const Guid id = BeginEndlessSolve();
  EXPECT_EQ(player_.Call("Stop", {id}), kTrue);
  AwaitClientStatus(id, "Paused");
  EXPECT_EQ(host_.Call("Start", {id, session_, nullptr}), kTrue);
  EXPECT_EQ(player_.Entry(id).RequestedMode, "Performance");
  AwaitProgress(id);

  EXPECT_EQ(host_.Call("UserStop", {session_, nullptr}), kTrue);
  // The second stop changes nothing and says so with false.
  EXPECT_EQ(host_.Call("UserStop", {session_, nullptr}), kFalse);
  EXPECT_EQ(player_.Poll().RequestedMode, "StoppedExact");
  // The stop holds for one session, so the other user's mode stays as it was.
  EXPECT_EQ(other_.Poll().RequestedMode, "Performance");
  AwaitClientStatus(id, "Paused");
  EXPECT_EQ(host_.Call("UserStart", {session_, "", nullptr}), kTrue);
  AwaitProgress(id);
  // The host now exits in the middle of the solve.
}

TEST_F(SolvingTest, ASolveGoesOnWhenTheServiceDiesAndAllWorksOnceItIsBack) {
  const Guid running = BeginEndlessSolve();
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = "Kd8h3c";
  const Guid queued = player_.Begin("Queue", {key});
  AwaitClientStatus(queued, "Enqueued");
  machine_.StopService(SIGKILL);

  AwaitProgress(running);
  // A third flop makes this a new solve, which needs the service, unlike pausing and resuming the
  // one already running.
  key.Task->Flop = "Jc9c4d";
  for (const Reply& lost : {player_.Call("Calculate", {key}), player_.Call("GetAllTournaments")}) {
    EXPECT_EQ(lost.StatusCode, 400);
    EXPECT_EQ(lost.ErrorCode(), "QD2005");
  }
  EXPECT_EQ(player_.Call("Stop", {running}), kTrue);
  AwaitClientStatus(running, "Paused");
  EXPECT_EQ(host_.Call("Start", {running, session_, nullptr}), kTrue);
  AwaitProgress(running);
  // The queued solve needs the service to begin.
  EXPECT_EQ(player_.Call("Cancel", {running}), kTrue);
  // The queued solve fails only now, because the cancel has given it its turn while the service is
  // still down.
  const HistoryRecordDto failed =
      player_.Await(queued, [](const HistoryRecordDto& entry) { return entry.HistoryStatus == "Failed"; });
  EXPECT_EQ(failed.ErrorCode, "QD2005");

  machine_.StartService();
  EXPECT_EQ(player_.Call("GetAllTournaments").Text(), "[]");
  // The failed entry is begun again under its own id, and its file is the only one, as the endless
  // solve never finished.
  EXPECT_EQ(player_.Call("CalculateHistory", {queued, 0}).StatusCode, 200);
  player_.Await(queued);
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(1));
}

TEST_F(SolvingTest, BadRepliesOfTheServiceFailOnlyTheirOwnCalls) {
  ServiceLink link(machine_.Address());
  // The host is pointed at the link instead of the service, and restarted to take up the address,
  // so that faults can be set between the two.
  machine_.WriteAddress(link.Address());
  host_.Restart();
  const Guid running = BeginEndlessSolve();

  using enum ServiceLink::Fault;
  const Reply remote_error{500, R"({"errorCode":"QD2006","errorDescription":"Remote error"})"};
  const Reply network_error{400, R"({"errorCode":"QD2005","errorDescription":"Network error"})"};
  const std::vector<std::pair<ServiceLink::Fault, testing::Matcher<Reply>>> cases = {
      {InternalError, remote_error},
      {BadGateway, network_error},
      {CutShort, network_error},
      {Garbled, FailedWith("JsonException: Invalid JSON")},
  };
  for (const auto& [fault, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(fault));
    link.Set(fault);
    EXPECT_THAT(player_.Call("GetAllTournaments"), expected);
    // The solve must go on while the fault is set, and the same call must work right after it is
    // lifted, without a restart.
    AwaitProgress(running);
    link.Set(None);
    EXPECT_EQ(player_.Call("GetAllTournaments").Text(), "[]");
  }
}

TEST_F(SolvingTest, AQueuedSolveWaitsUntilTheRunningOneIsCancelled) {
  const Guid running = BeginEndlessSolve();
  const Guid queued = player_.Begin("Queue", {SmallKey()});
  AwaitClientStatus(queued, "Enqueued");

  EXPECT_EQ(player_.Call("Cancel", {running}), kTrue);
  player_.Await(queued);
  EXPECT_EQ(player_.Entry(running).ClientStatus, "Abandoned");
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(1));

  // A cancelled entry can be queued again and keeps its id; with nothing in front of it, it runs
  // at once.
  EXPECT_EQ(player_.Begin("QueueHistory", {running}), running);
  AwaitClientStatus(running, "Running");
}

TEST_F(SolvingTest, BatchesSolveEveryFlop) {
  CompoundTaskKeyDto key = SmallKey();
  // The flops come from the batch's own text, so the key is left without one.
  key.Task->Flop.reset();
  // Five flops in all; a repeat in another card order counts once.
  for (const auto& [name, flops, count] :
       {std::tuple("CalculateBatch", "2c2d2h 3c4c5c;4d 5d 6d\n2h2c2d:x", 3), {"QueueBatch", "3c3d3h,2h3h4h", 2}}) {
    // The first text gives 2c2d2h, 3c4c5c and 4d5d6d: spaces may part flops or the cards of one,
    // and 2h2c2d, even with ":x" behind it, repeats the first. That makes 3, and the second text
    // adds 2.
    const auto batch = player_.Call(name, {CalculateBatchApi::Input{flops, key}}).As<CalculateBatchApi::Result>();
    ASSERT_THAT(batch.Solvers, Optional(SizeIs(count))) << name;
    for (const SolverStaticDto& solution : *batch.Solvers) player_.Await(solution.HistoryRecord.value().Id);
  }
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(5));
}

TEST_F(SolvingTest, AnEditIsSolvedAsANewEntry) {
  const Guid free = player_.Solve(SmallKey()).Id;
  // At node "F" the listed pockets take the first action with 0.25 and the second with 0.75.
  const LockEntryDto lock{.NodeId = "F", .Pockets = {{{"AA,AQs,T9s", PocketEntryDto{.Strategy = {{0.25, 0.75}}}}}}};
  const Guid edited = player_.Await(player_.Begin("EditStrategy", {EditStrategyApi::Input{free, {{lock}}}})).Id;
  EXPECT_NE(edited, free);

  const auto ranges =
      player_.Call("GetStructureRanges", {GetStructureRangesApi::Input{edited}}).As<GetStructureRangesApi::Result>();
  // Locked holds node indices, and 0 is the locked node "F". Node 1 then has the probability 0.25,
  // so the solve has kept the lock.
  EXPECT_THAT(ranges.Locked, Optional(ElementsAre(0)));
  EXPECT_NEAR(ranges.Probabilities.value().at(1), 0.25, 1e-5);
}

}  // namespace
}  // namespace quandrel::harness
