#include <chrono>

#include "domain/api/calculate_batch.h"
#include "domain/api/get_history.h"
#include "host_fixture.h"
#include "support/flops.h"

namespace quandrel::harness {
namespace {

using testing::IsEmpty;
using testing::Optional;
using testing::SizeIs;

constexpr size_t kBatchLimit = 1755;  // As docs/api.md gives it.
constexpr size_t kWholeBoard = 22100;
const std::string kRefusal = "a batch has at most 1755 different flops: flops";

class BatchTest : public HostTest {
 protected:
  static CalculateBatchApi::Input Batch(size_t flops) {
    CompoundTaskKeyDto key = SmallKey();
    key.Task->Flop.reset();
    return {FirstFlops(flops), key};
  }

  std::vector<HistoryRecordDto> History() const {
    return player_.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
  }

  /// Calls an export, and notes how long it took, how long its answer is and how much the host has ever held.
  Reply Measured(const std::string& name, std::string_view export_name, const std::vector<Argument>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    Reply reply = host_.Call(export_name, arguments);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    RecordProperty(name + "Seconds", std::to_string(took.count()));
    RecordProperty(name + "Characters", std::to_string(reply.Content.value_or("").size()));
    RecordProperty(name + "PeakResidentMegabytes", std::to_string(host_.Status().PeakResidentBytes >> 20));
    RecordProperty(name + "ResidentMegabytes", std::to_string(host_.Status().ResidentBytes >> 20));
    return reply;
  }
};

TEST_F(BatchTest, OneOfTheWholeBoardIsRefusedAtOnce) {
  player_.Poll();  // With the engine's threads started.
  LimitGrowth(rlim_t{512} << 20);
  EXPECT_THAT(player_.Call("QueueBatch", {Batch(kWholeBoard)}), FailedWith(kRefusal));
  EXPECT_THAT(player_.Call("CalculateBatch", {Batch(kBatchLimit + 1)}), FailedWith(kRefusal));
  EXPECT_THAT(History(), IsEmpty());
}

TEST_F(BatchTest, OneAtTheLimitIsQueuedAndKeptInBoundedMemory) {
  player_.Poll();
  LimitGrowth(rlim_t{3} << 30);
  const auto batch =
      Measured("QueueBatch", "QueueBatch", {Batch(kBatchLimit), session_}).As<CalculateBatchApi::Result>();
  host_.Call("UserStop", {session_, nullptr});

  // Each entry's record still carries the batch with all its flops.
  ASSERT_THAT(batch.Solvers, Optional(SizeIs(kBatchLimit)));
  const std::optional<BatchMetaDto> meta = batch.Solvers->front().HistoryRecord.value().Key.value().BatchMeta;
  ASSERT_TRUE(meta && meta->Flops);
  EXPECT_THAT(*meta->Flops, SizeIs(kBatchLimit));
  for (const SolverStaticDto& solver : *batch.Solvers) {
    ASSERT_EQ(solver.HistoryRecord.value().Key.value().BatchMeta, meta);
  }
  EXPECT_THAT(Measured("GetHistory", "GetHistory", {session_}).As<GetHistoryApi::Result>().History,
              Optional(SizeIs(kBatchLimit)));

  // The next process reads the entries back from the internal API, once it keeps them all.
  std::vector<Guid> ids;
  for (const SolverStaticDto& solver : *batch.Solvers) ids.push_back(solver.HistoryRecord.value().Id);
  machine_.AwaitKept(ids);
  host_.Restart();
  LimitGrowth(rlim_t{3} << 30);
  EXPECT_THAT(Measured("Restarted", "GetHistory", {session_}).As<GetHistoryApi::Result>().History,
              Optional(SizeIs(kBatchLimit)));
}

TEST_F(BatchTest, TheFlopsOnDiskAreOpenedWhileANewOneWaitsInTheQueue) {
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop.reset();
  const auto queue = [&](const char* flops) {
    const auto batch =
        player_.Call("QueueBatch", {CalculateBatchApi::Input{flops, key}}).As<CalculateBatchApi::Result>();
    std::vector<Guid> ids;
    for (const SolverStaticDto& solver : batch.Solvers.value()) ids.push_back(solver.HistoryRecord.value().Id);
    return ids;
  };
  const std::vector<Guid> solved = queue("2c2d2h 3c4c5c 4d5d6d");
  for (const Guid& id : solved) player_.Await(id);
  machine_.AwaitKept(solved);
  host_.Restart();

  const std::vector<Guid> ids = queue("2c2d2h 3c4c5c 4d5d6d 7c8c9c");
  ASSERT_THAT(ids, SizeIs(4));
  // As a host asks for a queued entry that is on disk, once, while the new flop still waits.
  for (const Guid& id : ids) {
    if (player_.Entry(id).HistoryStatus == "File") {
      EXPECT_EQ(player_.Call("QueueHistory", {id}).StatusCode, 200);
    }
  }
  for (const Guid& id : ids) EXPECT_EQ(player_.Await(id).ErrorCode, std::nullopt);
  EXPECT_THAT(machine_.SavedSolutions(), SizeIs(4));
}

}  // namespace
}  // namespace quandrel::harness
