/*
 * Checks the JSON and printed forms of a history record, and how the state of a running task turns
 * into a history status. StatusOfTask takes an optional Completion and gives a status or nothing,
 * handing failures over to the rules that StatusOfException also applies.
 */
#include "domain/history/history_record_dto.h"
#include "domain/history/task_status.h"
#include "support/json_records.h"
#include "support/throws.h"

namespace quandrel {
namespace {

TEST(HistoryRecord, KeepsItsWireForm) {
  ExpectRoundTrip<HistoryRecordDto>(
      R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","clientStatus":"Paused","historyStatus":"File",)"
      R"("requestedMode":"Accurate","errorCode":"QD2005","exception":"e","created":"2021-03-04T05:06:07.25Z",)"
      R"("key":{"pure":true},"runningMs":1234,"revision":"r","exploitability":"NaN","exploitabilityRelative":0.01,)"
      R"("time":80,"ipEv":1.5,"oopEv":-1.5,"memoryRequired":17179869184,"treeSize":12,"fileSize":2000000000000000,)"
      R"("name":"n","isFolder":false,"effectivePrizePool":1,)"
      R"("autoBuilderProgress":{"records":[{"owner":"IP","bets":["33%"],"progress":0.5},null]}})");
  // A null record is kept in the round trip above, but a null inside a record's bets is refused.
  EXPECT_THAT([] { ReadJson<AutoBuilderProgressDto>(R"({"records":[{"Bets":["33%",null]}]})"); },
              FailsWith<ArgumentException>("Could not parse string"));
}

TEST(HistoryRecord, PrintsTheTimeAfterTheKey) {
  const HistoryRecordDto record{.Key = CompoundTaskKeyDto{}, .RunningMs = 5, .Time = 80, .IpEv = 1};
  // Absent members are left out, while the Id is printed even when it is all zeros.
  EXPECT_EQ(record.ToStringMultilined(),
            "HistoryRecordDto\n"
            "  Id: 00000000-0000-0000-0000-000000000000\n"
            "  Key: CompoundTaskKeyDto\n"
            "  Time: 80\n"
            "  RunningMs: 5\n"
            "  IpEv: 1\n");
}

TEST(HistoryStatus, FollowsATaskToItsEnd) {
  const auto status_of = [](const std::optional<Completion<>>& task) {
    // Loading is the status for a task still under way. No task at all, or one that succeeded,
    // gives no status.
    return StatusOfTask(task, HistoryStatus::Loading);
  };
  const auto failed_with = [](const auto& failure) {
    const Completion<> failed;
    failed.TrySetException(std::make_exception_ptr(failure));
    return failed;
  };
  const Completion<> task;

  EXPECT_EQ(status_of(std::nullopt), std::nullopt);
  EXPECT_EQ(status_of(task), HistoryStatus::Loading);
  task.TrySetResult();
  EXPECT_EQ(status_of(task), std::nullopt);
  // A disposed solver counts as cancelled, whereas a timeout counts as a failure.
  EXPECT_EQ(status_of(failed_with(ObjectDisposedException("solver"))), HistoryStatus::Cancelled);
  EXPECT_EQ(status_of(failed_with(TimeoutException("slow"))), HistoryStatus::Failed);
  EXPECT_EQ(status_of(failed_with(std::bad_alloc())), HistoryStatus::Failed);
  // The fault is listed first, yet the cancellation beside it decides the status of the whole
  // aggregate.
  const AggregateException mixed(
      "", {std::make_exception_ptr(Failure("fault")), std::make_exception_ptr(OperationCanceledException())});
  EXPECT_EQ(status_of(failed_with(mixed)), HistoryStatus::Cancelled);
  EXPECT_THAT([] { StatusOfException(nullptr); }, FailsWith<PreconditionException>("value is null: exception"));
}

}  // namespace
}  // namespace quandrel
