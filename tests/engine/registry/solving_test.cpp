#include <algorithm>
#include <atomic>
#include <fstream>
#include <numeric>
#include <optional>
#include <vector>

#include "domain/errors/http_response_exception.h"
#include "domain/user/history_item.h"
#include "engine/activity/cfr_solver_activity.h"
#include "engine/activity/cfr_viewer.h"
#include "engine/storage/format/solution_frames.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "solver/accessor/solver_accessor.h"
#include "support/engine_fixture.h"
#include "support/spots.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using enum HistoryStatus;
using testing::FloatNear;
using testing::HasSubstr;
using testing::Pointwise;

/// The probabilities at a node, action after action. Empty when there is nothing to read.
std::vector<float> ReadStrategy(const ISolverAccessorProvider& solution, const std::string& node, Runouts runouts) {
  const auto accessor = solution.GetAccessorForRunouts(runouts);
  if (!accessor) return {};
  const StructureMeta& meta = QD_GUARD(NotNull, accessor->Static()->Tree().MetaByKey(node));
  std::vector<float> values;
  for (const LocalRange& row : accessor->GetStrategy(meta, runouts).value_or(LocalRanges()).Rows) {
    values.insert(values.end(), row.begin(), row.end());
  }
  return values;
}

/// Holds each new file back until it is let go, and counts the files opened for reading.
class HeldFiles final : public IFileSystem {
 public:
  using Path = std::filesystem::path;

  void CreateFolder(const Path& folder) const override { files_->CreateFolder(folder); }
  std::vector<ListedFile> List(const Path& folder) const override { return files_->List(folder); }
  std::unique_ptr<IFolderWatch> Watch(const Path& folder) const override { return files_->Watch(folder); }
  void RemoveAbandoned(const Path& folder) const override { files_->RemoveAbandoned(folder); }
  std::unique_ptr<IInputFile> Open(const Path& path) const override {
    ++Opened;
    return files_->Open(path);
  }
  void Remove(const Path& path) const override { files_->Remove(path); }
  std::unique_ptr<IOutputFile> Create(const Path& path) const override {
    Released.WaitFor(std::chrono::minutes(2), *Clock::System());
    return files_->Create(path);
  }

  Completion<> Released;
  mutable std::atomic<int> Opened = 0;

 private:
  std::shared_ptr<const IFileSystem> files_ = System();
};

class EngineSolving : public EngineFixture {
 protected:
  std::vector<float> Strategy(const Guid& id, const std::string& node, const std::string& runouts = "#") {
    const auto answer = Engine().Query(id, node + runouts, [&](const ISolverAccessorProvider& solution) {
      return ReadStrategy(solution, node, Runouts::Parse(runouts));
    });
    return answer ? *answer : std::vector<float>();
  }

  /// The code of the first decision of a street, after nothing but checks.
  std::string FirstNodeOf(const Guid& id, Phase phase) {
    const StructureTree& tree = Meta(id).Data().CfrStaticBuilder->Tree();
    return tree.MetaAt(tree.SemiRoots(phase).front())->Code;
  }

  static CompoundTaskKey AlwaysChecking(CompoundTaskKey key) {
    key.Locks = ParseKey(R"({"locks": [{"nodeId": "F", "pockets": {"AA,99,76s": {"strategy": [1, 0]}}}]})").Locks;
    return key;
  }

  std::ptrdiff_t FileCount() { return std::distance(std::filesystem::directory_iterator(storage_.Path()), {}); }

  /// The engines of another process that shares the service and the folder, with a cache of its own.
  std::shared_ptr<SolutionEngine> StartElsewhere() {
    EngineServices elsewhere{.Clock = clock_, .Settings = services_.Settings};
    const auto client = std::make_shared<QuandrelInternalApiClient>(service_.Address(), transport_, Clock::System());
    elsewhere.Backend = std::make_shared<BackendApiClient>(client);
    elsewhere.PersistenceCache =
        SolverPersistenceCache::Create(SolverDiskStorageService(storage_.Path().string(), files_), elsewhere.Backend);
    elsewhere.PersistenceCache->Ready().Wait();
    return SolutionEngine::Create(elsewhere,
                                  std::make_shared<UserDataStoreProxy>(client, Clock::System(), elsewhere.Settings));
  }
};

TEST_F(EngineSolving, DescribesTheGame) {
  const Spot spot = ReferenceSpot("suits-weighted-apart");
  // The flop holds the ace of spades, so AsQs is no pocket of the game and weighs nothing in its class.
  std::string key = ToJsonText(spot.Key);
  const std::string_view queens = "10:AcQc,100:AdQd";
  key.replace(key.find(queens), queens.size(), "10:AcQc,100:AdQd,100:AhQh,100:AsQs");
  Engine().SetUserMode(SolverMode::Stopped);
  const Guid id = Add(ParseKey(key));
  const SolverStaticDto game = Engine().Calculate(id, kSource, {.ResumeEngine = false});

  EXPECT_EQ(game.Nodes->size(), game.HistoryRecord->TreeSize);
  EXPECT_EQ(game.IPShifts->size(), game.Nodes->size());
  EXPECT_EQ(game.OOPPockets->size(), spot.Expected.OopPockets);
  EXPECT_EQ(game.IPWeights->size(), spot.Expected.IpPockets + 1);
  const auto ace_queen = std::ranges::find(*game.IPStarters, "AQs", &SolverStaticDto::StarterDataDto::Name);
  ASSERT_NE(ace_queen, game.IPStarters->end());
  EXPECT_EQ(ace_queen->PocketIndices->size(), 3);
  EXPECT_NEAR(ace_queen->Probability, 2.1, 1e-6);
  for (const int index : *ace_queen->PocketIndices) {
    EXPECT_NEAR(game.IPWeights->at(index), game.IPPockets->at(index) == "AcQc" ? 0.1 : 1, 1e-6);
  }
}

TEST_F(EngineSolving, SolvesAndSavesWithoutATick) {
  const Spot spot = ReferenceSpot("check-down");
  const HistoryRecordDto solved = Dto(Solve(ParseKey(ToJsonText(spot.Key))));
  EXPECT_EQ(solved.ClientStatus, "Finished");
  EXPECT_LE(solved.ExploitabilityRelative.value(), 0.002);
  EXPECT_NEAR(solved.OopEv.value(), spot.Expected.OopEv, 0.5);
  EXPECT_NEAR(solved.IpEv.value(), spot.Expected.IpEv, 0.5);
  EXPECT_GT(solved.FileSize, 0);
}

TEST_F(EngineSolving, ANewEngineAnswersFromTheFile) {
  const CompoundTaskKey key = SmallKey("Kc8c3c", "3%");
  const Guid id = Solve(key);
  const HistoryRecordDto solved = Dto(id);
  const std::string turn = FirstNodeOf(id, Phase::Turn), river = FirstNodeOf(id, Phase::River);
  const std::vector<float> on_flop = Strategy(id, "F"), on_turn = Strategy(id, turn, "2c");
  ASSERT_FALSE(on_flop.empty() || on_turn.empty());
  services_.ReadMemory = nullptr;  // Only a new solver asks for memory.
  Shutdown();

  EXPECT_EQ(Status(id), File);
  EXPECT_EQ(Dto(id).Time, solved.Time);
  EXPECT_TRUE(Strategy(id, "F").empty());
  EXPECT_EQ(Solve(key), id);
  const HistoryRecordDto loaded = Dto(id);
  EXPECT_EQ(loaded.Time, solved.Time);
  EXPECT_EQ(loaded.IpEv, solved.IpEv);
  EXPECT_EQ(loaded.OopEv, solved.OopEv);
  EXPECT_THAT(Strategy(id, "F"), Pointwise(FloatNear(1e-6), on_flop));
  EXPECT_THAT(Strategy(id, turn, "2c"), Pointwise(FloatNear(1e-6), on_turn));
  const std::vector<float> on_river = Strategy(id, river, "2cJc");
  ASSERT_FALSE(on_river.empty());
  EXPECT_GT(std::ranges::max(on_river), 0.9) << "a river that was not solved again is uniform";
}

/// A process holds only the sums of a stored exploitability: an entry of a file shows what the whole header would show,
/// and its figures stay once the file is opened.
TEST_F(EngineSolving, AnEntryOfAFileShowsWhatItsWholeHeaderShowsBeforeAndAfterItIsOpened) {
  const CompoundTaskKey key = SmallKey();
  const Guid id = Solve(key);
  Shutdown();

  HistoryMeta listed = Meta(id);
  ASSERT_EQ(listed.Status, File);
  ASSERT_TRUE(listed.FileMeta && listed.FileMeta->Exploitability);
  EXPECT_THAT(listed.FileMeta->Exploitability->PlayerPoints().value().IP.Content, testing::IsEmpty());
  HistoryMeta whole = listed;
  whole.FileMeta = SolverDiskStorageService(storage_.Path().string()).ReadMeta(listed.FileMeta->Path);
  ASSERT_TRUE(whole.FileMeta && whole.FileMeta->Exploitability);
  ASSERT_THAT(whole.FileMeta->Exploitability->PlayerPoints().value().IP.Content, Not(testing::IsEmpty()));
  const auto figures = [](const HistoryRecordDto& dto) {
    return std::tuple(dto.Exploitability, dto.ExploitabilityRelative, dto.Time, dto.MemoryRequired, dto.TreeSize,
                      dto.FileSize);
  };
  const HistoryRecordDto shown = listed.ToLightDto();
  const HistoryRecordDto from_whole = whole.ToLightDto();
  ASSERT_TRUE(shown.Exploitability && shown.IpEv && shown.FileSize);
  EXPECT_EQ(figures(shown), figures(from_whole));
  EXPECT_EQ(std::pair(shown.IpEv, shown.OopEv), std::pair(from_whole.IpEv, from_whole.OopEv));
  listed = whole = HistoryMeta();

  EXPECT_EQ(Solve(key), id);
  EXPECT_EQ(figures(Dto(id)), figures(shown));
}

TEST_F(EngineSolving, AnEntryShowsThatItsFileIsReadAndCountsItsFrames) {
  const CompoundTaskKey key = SmallKey();
  const Guid id = Solve(key);
  const size_t frames = SolutionFrames(Meta(id).Activity()->Viewer()->GetData()).Count();
  Shutdown();

  // The static data comes first, so the restore is held there.
  const Completion<> asked, may_answer;
  transport_->On("GetStatic?", [=](auto&&...) {
    asked.TrySetResult();
    may_answer.Wait();
  });
  Engine().Calculate(id, kSource);
  WaitUntil([&] { return asked.IsCompleted(); });
  const HistoryRecordDto loading = Dto(id);
  may_answer.TrySetResult();
  transport_->Clear();
  EXPECT_EQ(loading.HistoryStatus, "Loading");
  EXPECT_EQ(loading.ClientStatus, "Initializing") << "nothing can be read yet";
  EXPECT_EQ(Dto(WaitFor(id, Finished)).Revision, std::to_string(frames));
}

// A status comes from memory, as a history beside thousands of stored solutions takes many: a file that another
// process has deleted is found gone when it is opened, or at the folder's next reading.
TEST_F(EngineSolving, AnEntryShowsItsFileWithoutOpeningIt) {
  const auto files = std::make_shared<HeldFiles>();
  files->Released.TrySetResult();
  files_ = files;
  const Guid id = Solve(SmallKey());
  Shutdown();
  Engine();
  const int listed = files->Opened;
  EXPECT_EQ(Status(id), File);
  EXPECT_THAT(Engine().GetHistoryMetas(), testing::SizeIs(1));
  EXPECT_EQ(files->Opened, listed);
}

TEST_F(EngineSolving, ADamagedFileIsSolvedAgainAndDeleteKeepsTheEntry) {
  const Guid id = Solve(SmallKey());
  const SolutionMeta file = Meta(id).FileMeta.value();
  const HistoryRecordDto before = Dto(id);
  Shutdown();
  {
    // In the middle of the frames, where only a load finds it.
    std::fstream bytes(file.Path, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekg(file.FileSize / 2);
    const auto damaged = static_cast<char>(bytes.get() ^ 0x10);
    bytes.seekp(file.FileSize / 2).put(damaged);
  }

  EXPECT_EQ(Dto(Solve(SmallKey())).IpEv, before.IpEv);
  EXPECT_EQ(FileCount(), 1);
  Shutdown();

  EXPECT_TRUE(Engine().Delete(id));
  EXPECT_EQ(FileCount(), 0);
  Shutdown();
  EXPECT_FALSE(Engine().Delete(id));
  EXPECT_EQ(Status(id), Abandoned);
}

TEST_F(EngineSolving, ANewStartLetsABegunSaveEnd) {
  const auto files = std::make_shared<HeldFiles>();
  files_ = files;
  const Guid first = WaitFor(Calculate(SmallKey()), Saving);
  const Guid second = Calculate(SmallKey("Qc7c2c"));
  EXPECT_EQ(Dto(first).ClientStatus, "Finished");
  files->Released.TrySetResult();

  WaitFor(second, Finished);
  EXPECT_EQ(Status(first), Finished);
  EXPECT_EQ(FileCount(), 2);
}

// A view that its solution's end cuts short answers as for an entry with nothing to read; any other cancellation, as
// of a request that timed out, is passed on.
TEST_F(EngineSolving, AQueryThatACancelCutsShortAnswersNothing) {
  const Guid id = Solve(SmallKey());
  const ControlToken control = Meta(id).Solution->Control().Token();
  const auto query = [&](const Completion<>& reading, const Completion<>& go_on) {
    return Engine().Query(id, "held", [&](const ISolverAccessorProvider&) {
      reading.TrySetResult();
      go_on.Wait();
      control.ThrowIfCancellationRequested();
      throw OperationCanceledException("The request timed out");
      return 0;
    });
  };

  const Completion<> done;
  done.TrySetResult();
  EXPECT_THAT([&] { query(done, done); }, FailsWith<OperationCanceledException>("The request timed out"));

  const Completion<> reading, go_on;
  const auto held = StartFlow([&] { return query(reading, go_on); });
  reading.Wait();
  EXPECT_TRUE(Engine().Abandon(id));
  go_on.TrySetResult();
  EXPECT_EQ(held.Get(), nullptr);
}

TEST_F(EngineSolving, QueriesDuringASolveDoNotChangeItsResult) {
  CompoundTaskKey key = SmallKey("Kc8c3c", "3%");
  key.Pure = false;  // Not stored, so it is solved twice.
  const Guid id = Solve(key);
  const HistoryRecordDto quiet = Dto(id);
  const std::string river = FirstNodeOf(id, Phase::River);
  const std::vector<float> quiet_strategy = Strategy(id, "F");
  ASSERT_TRUE(Engine().Abandon(id));

  Engine().SetUserMode(SolverMode::Stopped);
  Engine().Calculate(id, kSource, {.ResumeEngine = false});
  std::atomic<int> answers = 0;
  {
    const auto ask = [&](const std::stop_token& stop, const std::string& node, const std::string& runouts) {
      WaitUntil([&] {
        answers += !Strategy(id, node, runouts).empty() && Dto(id).Time.has_value();
        return stop.stop_requested();
      });
    };
    const std::jthread flop(ask, "F", "#"), late(ask, river, "2cJc");
    WaitUntil([&] { return answers > 0; });
    Engine().SetUserMode(SolverMode::Performance);
    WaitFor(id, Finished);
  }
  EXPECT_GE(quiet.Time, 25);
  EXPECT_EQ(Dto(id).Time, quiet.Time);
  EXPECT_EQ(Dto(id).Exploitability, quiet.Exploitability);
  EXPECT_EQ(Strategy(id, "F"), quiet_strategy);
  EXPECT_EQ(FileCount(), 0);
}

TEST_F(EngineSolving, FailAtEndsFailedWithItsReportUntilTheNextTry) {
  CompoundTaskKey key = SmallKey("Kc8c3c", kNever);
  key.Task->Control = SolverControl{.FailAt = 3};
  const Guid id = WaitFor(Calculate(key), Failed);
  const Guid failed_solution = Meta(id).Solution->Id();
  EXPECT_EQ(Dto(id).ClientStatus, "Failed");
  EXPECT_EQ(Dto(id).ErrorCode, "QD08") << "A fault of ours is told with the catalogue's code";
  EXPECT_EQ(MessageOf(Meta(id).ErrorReport.value().Exception), "3 not allowed: Time");
  EXPECT_EQ(Dto(id).Exception, std::nullopt);  // Poll tells only a failed save's.

  EXPECT_NE(Meta(WaitFor(Calculate(key), Failed)).Solution->Id(), failed_solution);

  Tick(std::chrono::seconds(119));
  EXPECT_EQ(Engine().Solvers(), 1);
  Tick(std::chrono::seconds(1));
  EXPECT_EQ(Engine().Solvers(), 0);
  Tick();
  EXPECT_EQ(Status(id), Failed);
  EXPECT_EQ(Dto(id).ErrorCode, "QD08");
  EXPECT_THAT(MessageOf(Meta(id).ErrorReport.value().Exception), HasSubstr("not allowed"));
}

TEST_F(EngineSolving, ATreeTooLargeForMemoryIsRefusedBeforeItIsBuilt) {
  std::atomic<uint64_t> free = 1000;
  std::atomic<int> builds = 0;
  services_.ReadMemory = [&] { return MemoryMetrics{.Total = free, .Free = free}; };
  transport_->On("GetStatic?", [&](auto&&...) { ++builds; });

  const Guid id = WaitFor(Calculate(SmallKey()), Failed);
  EXPECT_EQ(Dto(id).ErrorCode, "QD11");
  EXPECT_TRUE(Engine().Abandon(id));
  EXPECT_EQ(Dto(id).ErrorCode, "QD11");
  EXPECT_EQ(builds, 0);

  free = uint64_t{1} << 40;
  EXPECT_EQ(Dto(Solve(SmallKey())).ErrorCode, std::nullopt);
  EXPECT_EQ(builds, 1);
  Shutdown();
}

TEST_F(EngineSolving, ARefusalIsKeptWithTheRecordUntilTheEntryIsAskedForAgain) {
  std::atomic<uint64_t> free = 1000;
  services_.ReadMemory = [&] { return MemoryMetrics{.Total = free, .Free = free}; };
  const Guid id = WaitFor(Calculate(SmallKey()), Failed);
  Shutdown();
  EXPECT_EQ(Status(id), Failed);
  EXPECT_EQ(Dto(id).ErrorCode, "QD11");

  free = uint64_t{1} << 40;
  WaitFor(Engine().Calculate(id, kSource).HistoryRecord->Id, Finished);
  EXPECT_TRUE(Engine().Delete(id));
  Shutdown();
  EXPECT_EQ(Status(id), Abandoned);
  EXPECT_EQ(Dto(id).ErrorCode, std::nullopt);
}

TEST_F(EngineSolving, AKeyThatCannotBePreparedLeavesNoEntryAndMayBeTriedAgain) {
  transport_->On("GetStaticBuilders", [](auto&&...) { throw HttpResponseException(errors::kNoAccess); });
  EXPECT_THROW(Add(SmallKey()), HttpResponseException);
  EXPECT_TRUE(Engine().GetHistoryMetas().empty());
  transport_->Clear();
  Solve(SmallKey());
  EXPECT_THROW(Engine().Calculate(Guid::New(), kSource), KeyNotFoundException);
}

TEST_F(EngineSolving, CancelEndsTheWaitForStaticDataAndLetsGoOfIt) {
  const Completion<> asked, cancelled;
  transport_->On("GetStatic?", [=](const HttpRequest&, const std::stop_token& stop) {
    asked.TrySetResult();
    if (!Clock::System()->SleepFor(std::chrono::minutes(2), stop)) cancelled.TrySetResult();
  });
  const Guid id = Calculate(SmallKey());
  asked.Wait();
  EXPECT_EQ(Dto(id).ClientStatus, "Initializing");
  Engine().Abandon(id);
  EXPECT_EQ(Status(id), Abandoned);
  WaitUntil([&] { return cancelled.IsCompleted(); });

  transport_->Clear();
  const std::weak_ptr<const CfrStatic> streets = Meta(Solve(SmallKey())).ActivityProvider()->Static();
  Engine().Abandon(id);
  WaitUntil([&] { return streets.expired(); });
  EXPECT_EQ(Status(id), File);
}

TEST_F(EngineSolving, ARunningSolverMovesToOtherLocksAndItsEntryGoesBackIntoTheQueue) {
  const Guid old = WaitFor(Calculate(SmallKey("Kc8c3c", kNever)), Running);
  const std::string solver = Meta(old).Activity()->Name();
  const Guid locked = Add(AlwaysChecking(SmallKey("Kc8c3c", kNever)));
  Engine().Calculate(locked, kSource, {.ResumeEngine = false});
  WaitFor(locked, Running);

  EXPECT_EQ(Meta(locked).Activity()->Name(), solver);
  EXPECT_EQ(Dto(locked).ParentId, old);
  // The entry that gave its solver way is solved again later, as it was asked to be.
  EXPECT_EQ(Status(old), Enqueued);
  EXPECT_FALSE(Engine().Abandon(old));
  const int time = Dto(locked).Time.value();
  WaitUntil([&] { return Dto(locked).Time > time + 2; });
  const std::vector<float> strategy = Strategy(locked, "F");
  EXPECT_EQ(std::accumulate(strategy.begin() + std::ssize(strategy) / 2, strategy.end(), 0.0), 0);

  // The solver moves again, to another target.
  const Guid finite = Solve(SmallKey());
  EXPECT_EQ(Meta(finite).Activity()->Name(), solver);
  EXPECT_EQ(Status(locked), Enqueued);
  const HistoryRecordDto moved = Dto(finite);
  ASSERT_TRUE(Engine().Delete(finite));
  Engine().Abandon(finite);
  EXPECT_EQ(Dto(Solve(SmallKey())).IpEv, moved.IpEv) << "a moved solver starts afresh";
}

TEST_F(EngineSolving, ASubtreeAnswersTheRestFromItsSourceAlsoAfterARestart) {
  const Guid source = Solve(SmallKey());
  const std::vector<float> outside = Strategy(source, "F");
  CompoundTaskKey key = AlwaysChecking(SmallKey());
  key.Locks.push_back({.NodeId = "F:c", .Pockets = JsonMap<PocketEntry>{{"QQ,AKs,T9s", {{{0.75, 0.25}}}}}});
  key.Task->Roots = Roots{.OutputId = "F:c"};
  // Keys written before those of subtrees named their source are stored as they are, and must open as well.
  CompoundTaskKey named = key;
  named.SourceId = source;

  std::vector<std::pair<Guid, std::vector<float>>> subtrees;
  for (const CompoundTaskKey& subtree_key : {key, named}) {
    const Guid subtree = Engine().AddHistoryRecord(subtree_key, kSource, {.SourceId = source});
    const SolverStaticDto game = Engine().Calculate(subtree, kSource);
    EXPECT_EQ(game.Nodes->size(), Dto(source).TreeSize);
    EXPECT_EQ(game.ParentHistoryRecord->Id, source);
    const std::vector<float> inside = Strategy(WaitFor(subtree, Finished), "F:c");
    EXPECT_NEAR(inside.at(0), 0.75, 1e-3);
    EXPECT_EQ(Strategy(subtree, "F"), outside);
    subtrees.emplace_back(subtree, inside);
  }
  EXPECT_NE(subtrees[0].first, subtrees[1].first);
  Shutdown();

  for (const auto& [subtree, inside] : subtrees) {
    EXPECT_EQ(Status(subtree), File);
    Engine().Calculate(subtree, kSource);
    EXPECT_THAT(Strategy(WaitFor(subtree, Finished), "F:c"), Pointwise(FloatNear(1e-6), inside));
    EXPECT_THAT(Strategy(subtree, "F"), Pointwise(FloatNear(1e-6), outside));
    EXPECT_EQ(Dto(subtree).SourceId, source);
  }
}

// The file is the key's: deleting it through any entry of the key would take away what the edit shows outside its own
// subtree.
TEST_F(EngineSolving, AnEditHoldsTheFileOfEachEntryOfItsSourcesKey) {
  const Guid source = Solve(SmallKey());
  CompoundTaskKey key = AlwaysChecking(SmallKey());
  key.Task->Roots = Roots{.OutputId = "F:c"};
  const Guid edit = Engine().AddHistoryRecord(key, kSource, {.SourceId = source});
  Engine().Calculate(edit, kSource);
  WaitFor(edit, Finished);
  // A new day gives the key an entry of its own, over the same file.
  Tick(std::chrono::days(1));
  const Guid again = Add(SmallKey());
  ASSERT_NE(again, source);

  for (const Guid& entry : {source, again}) EXPECT_TRUE(Engine().HasEdits(entry));
  EXPECT_FALSE(Engine().HasEdits(edit));
  // Without its own file, the edit is not opened again, and needs its source's no longer.
  ASSERT_TRUE(Engine().Delete(edit));
  for (const Guid& entry : {source, again}) EXPECT_FALSE(Engine().HasEdits(entry));
}

// Hosts that solved one key at once each kept a record of it; a later process lists one, and an edit made through the
// id of another holds the file all the same.
TEST_F(EngineSolving, AnEditMadeThroughARepeatedRecordsIdHoldsItsSourcesFile) {
  const Guid source = Solve(SmallKey());
  HistoryRecord twin = Meta(source).History();
  twin.Id = Guid::New();
  services_.Backend->Client().UpsertHistoryItem(twin.ToHistoryItem(), service_.SessionOf(0).Id);
  Shutdown();

  const Guid edit = Engine().AddHistoryRecord(AlwaysChecking(SmallKey()), kSource, {.SourceId = twin.Id});
  Engine().Calculate(edit, kSource);
  WaitFor(edit, Finished);
  for (int process = 0; process < 2; ++process) {
    SCOPED_TRACE(process);
    for (const Guid& entry : {source, twin.Id}) EXPECT_TRUE(Engine().HasEdits(entry));
    EXPECT_FALSE(Engine().HasEdits(edit));
    Shutdown();
  }
}

// Another process sharing the folder, started after this one listed the history, gives the key an entry of its own
// and saves an edit made inside it: the edit holds the file of this process's entry of the key too.
TEST_F(EngineSolving, AnEditSavedElsewhereThroughAnEntryUnknownHereHoldsItsSourcesFile) {
  const Guid source = Solve(SmallKey());
  HistoryRecord twin = Meta(source).History();
  twin.Id = Guid::New();
  services_.Backend->Client().UpsertHistoryItem(twin.ToHistoryItem(), service_.SessionOf(0).Id);

  const std::shared_ptr<SolutionEngine> other = StartElsewhere();
  UserSolutionEngine& there = *other->GetOrAddEngine(service_.SessionOf(0), runner_);
  CompoundTaskKey key = AlwaysChecking(SmallKey());
  key.Task->Roots = Roots{.OutputId = "F:c"};
  key.SourceId = twin.Id;
  const Guid edit = there.AddHistoryRecord(key, kSource, {.SourceId = twin.Id});
  there.Calculate(edit, kSource);
  WaitUntil([&] { return there.TryGetHistoryMeta(edit).value().Status == Finished; });
  other->Dispose();

  EXPECT_TRUE(Engine().HasEdits(source));
  EXPECT_TRUE(Engine().HasEdits(source)) << "asked again, from what was read once";
}

// A solution that another process sharing the folder saves shows in this one's history as its file at the next
// listing: the folder's watch has told of it by the time the save ends, so it is not left to the folder's next reading.
TEST_F(EngineSolving, AnEntrySavedElsewhereIsListedAsItsFileAtTheNextListing) {
  const CompoundTaskKey key = SmallKey();
  const Guid here = Add(key);
  const auto listed = [&] {
    const std::vector<HistoryMeta> metas = Engine().GetHistoryMetas();
    const auto entry = std::ranges::find(metas, here, &HistoryMeta::Id);
    return entry == metas.end() ? std::nullopt : std::optional(entry->Status);
  };
  EXPECT_EQ(listed(), Abandoned);

  const std::shared_ptr<SolutionEngine> other = StartElsewhere();
  UserSolutionEngine& there = *other->GetOrAddEngine(service_.SessionOf(0), runner_);
  const Guid solved = there.AddHistoryRecord(key, kSource);
  there.Calculate(solved, kSource);
  WaitUntil([&] { return there.TryGetHistoryMeta(solved).value().FileMeta.has_value(); });
  other->Dispose();

  EXPECT_EQ(listed(), File);
}

TEST_F(EngineSolving, SizesAreChosenInTheBackgroundAndKept) {
  const auto automatic = [](const std::string& flop) {
    CompoundTaskKey key = SmallKey(flop);
    key.Task->Stacks = {300, 300};  // Keeps the trial tree small.
    key.Task->Rules = ParseKey(R"({"task": {"stacks": 1, "preflopBet": 1, "rules": [
        {"player": "OOP", "phase": "Flop", "state": "Bet", "actions": ["Auto1"]}, {"actions": []}]}})")
                          .Task->Rules;
    return key;
  };
  transport_->On("GetStatic?", [](const HttpRequest&, const std::stop_token& stop) {
    Clock::System()->SleepFor(std::chrono::minutes(2), stop);
  });
  const SolverStaticDto answer = Engine().Calculate(Add(automatic("Kc8c3c")), kSource);
  const Guid first = answer.HistoryRecord->Id;
  EXPECT_EQ(answer.HistoryRecord->ClientStatus, "Preparation");
  EXPECT_FALSE(answer.Nodes);
  WaitUntil([&] { return Dto(first).AutoBuilderProgress.has_value(); });

  const Guid second = Calculate(automatic("Qc7c2c"));
  WaitFor(first, Enqueued);
  Engine().Abandon(second);
  Engine().Abandon(first);
  EXPECT_EQ(Status(second), Abandoned);

  transport_->Clear();
  const std::string resolved = ToJsonText(Dto(Solve(automatic("Qc7c2c"))).Key);
  EXPECT_THAT(resolved, HasSubstr("Auto1("));
  Shutdown();
  EXPECT_EQ(ToJsonText(Dto(second).Key), resolved);
  EXPECT_EQ(Status(second), File);
  EXPECT_EQ(Status(first), Abandoned);
}

}  // namespace
}  // namespace quandrel
