#include "engine/history/session_history.h"

#include <atomic>
#include <cmath>

#include "domain/errors/http_response_exception.h"
#include "domain/task/solver_task_container.h"
#include "domain/user/history_item.h"
#include "engine/history/history_loading.h"
#include "engine/sizing/auto_rules.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "service/store/database.h"
#include "support/engine_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using enum HistoryStatus;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Optional;
using testing::UnorderedElementsAre;

class EngineHistory : public EngineFixture {
 protected:
  static HistoryRecord Record(std::optional<CompoundTaskKey> key, Duration since_start = {}) {
    const DateTime time = DateTime::FromUtc(ManualClock::kStart + since_start);
    HistoryRecord record = HistoryRecord::Create(HistoryRecordType::Normal, kSource, time);
    record.Key = std::move(key);
    return record;
  }

  /// A key whose flop bets are left to an automatic size.
  static CompoundTaskKey AutomaticKey() {
    CompoundTaskKey key = SmallKey();
    key.Task->Stacks = {300, 300};  // Keeps the trial tree small.
    key.Task->Rules = ParseKey(R"({"task": {"stacks": 1, "preflopBet": 1, "rules": [
        {"state": "Bet", "phase": "Flop", "actions": ["Auto1"]}, {"actions": []}]}})")
                          .Task->Rules;
    return key;
  }

  static CompoundTaskKey LockedAt(const std::string& node) {
    CompoundTaskKey key = SmallKey();
    key.Locks = {{.NodeId = node}};
    return key;
  }

  /// A pasted hand, which says nothing of its target.
  HistoryRecord Paste(const Guid& folder, const std::string& flop, std::optional<std::string> target = std::nullopt) {
    CompoundTaskKey key = SmallKey(flop);
    key.TargetExploitability = std::move(target);
    const HistoryRecord record = Engine().AddParsedRecord(key, kSource, folder);
    Engine().RegisterHistoryRecord(record, kSource);
    return record;
  }
};

TEST_F(EngineHistory, ARecordSurvivesTheWayToItsItemAndBack) {
  HistoryRecord record = Record(LockedAt("F"));
  record.ParentId = Guid::New();
  record.SourceId = Guid::New();
  record.Accessed = DateTime::FromUtc(ManualClock::kStart + 1h);
  record.TreeSize = 7;
  record.Evs = {1.5, 2.5};
  record.Type = HistoryRecordType::Parsed;
  record.LazyLoad = true;
  HistoryItemDto item = record.ToHistoryItem();
  EXPECT_EQ(item.NormalizedKey, "");
  EXPECT_EQ(HistoryRecord::FromHistoryItem(item, {}), record);

  item.OopEv.reset();
  item.Type = "folder";
  EXPECT_TRUE(std::isnan(HistoryRecord::FromHistoryItem(item, {}).Evs->OOP));
  EXPECT_EQ(HistoryRecord::FromHistoryItem(item, {}).Type, HistoryRecordType::Normal);
  item.Key = "null";
  EXPECT_THAT([&] { HistoryRecord::FromHistoryItem(item, {}); }, FailsWith("root node is null"));
}

TEST_F(EngineHistory, LoadingGroupsADaysLockedSolvesAndSkipsWhatIsUnusable) {
  CompoundTaskKey aimless = SmallKey();
  aimless.TargetExploitability.reset();
  const HistoryRecord one = Record(LockedAt("F"), 2h), other = Record(LockedAt("F:c"), 1h);
  const HistoryRecord next_day = Record(LockedAt("F"), 25h), its_base = Record(SmallKey(), 26h);
  std::vector<HistoryItemDto> items;
  for (const HistoryRecord& record : {one, other, next_day, its_base, Record(LockedAt("F"), 90min), Record(aimless),
                                      Record(std::nullopt), Record(SmallKey("KdKd"))}) {
    items.push_back(record.ToHistoryItem());
  }
  items.push_back({.Key = "{"});
  items[0].Stored = one.Created;
  items[1].Stored = other.Created;
  SessionHistory history;
  LoadHistory(items, {}, history);

  EXPECT_EQ(history.Entries().size(), 5);
  EXPECT_EQ(history.Get(next_day.Id)->Data()->ParentId, its_base.Id);
  const auto base = history.Find(history.Get(one.Id)->Data()->ParentId)->Record();
  EXPECT_EQ(history.Get(other.Id)->Data()->ParentId, base->Id);
  EXPECT_EQ(base->Key, SmallKey());
  EXPECT_EQ(base->CreatedSource, "auto");
  EXPECT_EQ(base->Created, other.Created);
  EXPECT_EQ(base->Stored, other.Created) << "It asks for its key when the first of the family did";
  EXPECT_EQ(base->Frozen, one.Frozen);
}

TEST_F(EngineHistory, LoadingListsOneEntryForEachSolutionAndEveryIdOfItAnswers) {
  // A key asked for with its flop out of order, and the edit of it that a saved file brought back, which knows only the
  // key that the solve was prepared into.
  HistoryRecord asked = Record(SmallKey("Qs7d2c"));
  asked.NormalizedKey = SmallKey("2c7dQs");
  CompoundTaskKey edited = SmallKey("2c7dQs");
  edited.Locks = {{.NodeId = "F"}};
  HistoryRecord brought_back = Record(edited, 1h);
  brought_back.NormalizedKey = edited;
  brought_back.CreatedSource = HistoryRecord::kSavedSolutionSource;
  // Hosts that asked for one key at once.
  const std::vector at_once{Record(SmallKey("Ad9h4s"), 2h), Record(SmallKey("Ad9h4s"), 2h),
                            Record(SmallKey("Ad9h4s"), 2h)};
  std::vector<HistoryItemDto> items{asked.ToHistoryItem(), brought_back.ToHistoryItem()};
  for (const HistoryRecord& record : at_once) items.push_back(record.ToHistoryItem());

  for (int process = 0; process < 2; ++process) {
    SCOPED_TRACE(process);
    SessionHistory history;
    LoadHistory(items, {}, history);
    EXPECT_EQ(history.Entries().size(), 3);
    EXPECT_EQ(history.Get(brought_back.Id)->Data()->ParentId, asked.Id);
    for (const HistoryRecord& record : at_once) EXPECT_EQ(history.Get(record.Id), history.Get(at_once[0].Id));
  }
}

// Records that another process of the user sends once this one has listed the history: each is learnt when its id is
// first asked for, a repeat of a listed key as that entry. An id that the internal API does not list is asked for
// again only after a wait that doubles, so a host that polls it does not have the whole history sent each time.
TEST_F(EngineHistory, AnEntryOfAnotherProcessIsLearntWhenAskedForAndAnUnknownIdAfterAWait) {
  const Guid own = Add(SmallKey("Ad9h4s"));
  std::atomic<int> listings = 0;
  transport_->On("GetAllHistoryItems", [&](auto&&...) { ++listings; });
  const auto send = [&](const HistoryRecord& record) {
    services_.Backend->Client().UpsertHistoryItem(record.ToHistoryItem(), service_.SessionOf(0).Id);
  };
  const HistoryRecord other = Record(SmallKey("Qs7d2c"), 1h), repeat = Record(SmallKey("Ad9h4s"));
  for (const HistoryRecord& record : {other, repeat}) send(record);
  for (int asked = 0; asked < 2; ++asked) {
    EXPECT_EQ(Meta(other.Id).Id(), other.Id);
    EXPECT_EQ(Meta(repeat.Id).Id(), own);
  }
  EXPECT_EQ(listings, 2);
  EXPECT_EQ(std::ranges::count(Engine().GetHistoryMetas(), other.Id, &HistoryMeta::Id), 1);

  const HistoryRecord late = Record(SmallKey("Jc6c2c"));
  EXPECT_FALSE(Engine().TryGetHistoryMeta(late.Id));
  EXPECT_EQ(listings, 3);
  for (const Duration wait : {1s, 2s, 4s}) {
    clock_->Advance(wait - 1ms);
    EXPECT_FALSE(Engine().TryGetHistoryMeta(late.Id)) << wait;
    const int before = listings;
    clock_->Advance(1ms);
    EXPECT_FALSE(Engine().TryGetHistoryMeta(late.Id)) << wait;
    EXPECT_EQ(listings, before + 1) << wait;
  }
  EXPECT_EQ(listings, 6);
  send(late);
  clock_->Advance(8s);
  EXPECT_EQ(Meta(late.Id).Id(), late.Id);
}

TEST_F(EngineHistory, TheEntriesOfABatchShareItsFlopsAgainWhenLoadedAndKeepTheirKeys) {
  const BatchMetaDto batch{.Id = Guid::New(), .Flops = {{"Qs7s2s", "Kd8d3d", "AhKh2c"}}};
  std::vector<HistoryItemDto> items;
  std::vector<Guid> ids;
  // The last is of the same batch in another context, which it keeps.
  for (const auto& [flop, sizing] :
       {std::pair("Qs7s2s", std::optional<int>()), std::pair("Kd8d3d", std::optional<int>()),
        std::pair("AhKh2c", std::optional(2))}) {
    CompoundTaskKey key = SmallKey(flop);
    key.Container = SolverTaskContainer::NullIfEmpty({.BatchMeta = batch, .Sizing = sizing});
    const HistoryRecord record = Record(key);
    items.push_back(record.ToHistoryItem());
    ids.push_back(record.Id);
  }
  SessionHistory history;
  LoadHistory(items, {}, history);

  const auto flops_of = [&](size_t entry) {
    const CompoundTaskKey& key = history.Get(ids.at(entry))->Record()->Key.value();
    EXPECT_EQ(key.Source->BatchMeta, key.Container->BatchMeta);
    return &*key.Source->BatchMeta->Flops;
  };
  EXPECT_EQ(*flops_of(0), *batch.Flops);
  EXPECT_EQ(flops_of(0), flops_of(1));
  EXPECT_EQ(history.Get(ids.at(2))->Record()->Key->Container->Sizing, 2);
  for (size_t entry = 0; entry < ids.size(); ++entry) {
    EXPECT_EQ(history.Get(ids[entry])->Record()->ToHistoryItem().Key, items[entry].Key);
  }
}

TEST_F(EngineHistory, AnAncestryIsBoundedAndHasNoCycle) {
  SessionHistory history;
  std::vector<SessionHistory::Entry> line;
  for (int i = 0; i < 102; ++i) {
    HistoryRecord record = Record(std::nullopt);
    if (i > 0) record.SourceId = line.back()->Id();
    line.push_back(history.RegisterLoadedRecord(record));
  }
  EXPECT_THAT(history.GetAncestry(line[100]), testing::ElementsAreArray(line.data(), 101));
  EXPECT_THAT([&] { history.GetAncestry(line[101]); }, FailsWith("101 > 100: ids.Count"));

  HistoryRecord circular = Record(std::nullopt);
  circular.SourceId = circular.Id;
  EXPECT_THAT([&] { history.GetAncestry(history.RegisterLoadedRecord(circular)); }, FailsWith("ids.Contains"));
}

TEST_F(EngineHistory, ACycleOfParentsEndsTheWalk) {
  HistoryRecord one = Record(SmallKey()), other = Record(SmallKey());
  one.Type = other.Type = HistoryRecordType::Folder;
  one.ParentId = other.Id;
  other.ParentId = one.Id;
  Engine().RegisterHistoryRecord(one, kSource);
  Engine().RegisterHistoryRecord(other, kSource);
  EXPECT_EQ(Meta(one.Id).Parent->Parent, nullptr);
  EXPECT_EQ(Engine().Enqueue(one.Id, kSource).ParentHistoryRecord->Id, other.Id);
}

TEST_F(EngineHistory, AKeyHasOneEntryADayWhichMovesToTheTop) {
  const Guid first = Add(SmallKey());
  Tick(1h);
  Add(SmallKey("Qc7c2c"));
  Tick(1h);
  EXPECT_EQ(Add(SmallKey()), first);
  EXPECT_EQ(Engine().GetHistoryMetas().front().Id(), first);
  Tick(24h);
  EXPECT_NE(Add(SmallKey()), first);
  EXPECT_EQ(Engine().GetModifiedHistoryMetas().size(), 3);
  Shutdown();
  EXPECT_EQ(Engine().GetHistoryMetas().size(), 3);
  EXPECT_TRUE(Engine().GetModifiedHistoryMetas().empty());
}

TEST_F(EngineHistory, AHandIsSolvedUnderItsFoldersCurrentSettings) {
  const Guid folder = Engine().CreateFolder("Hands", kSource);
  const Guid hand = Paste(folder, "Kc8c3c").Id;
  Engine().Calculate(hand, kSource);
  EXPECT_THAT(MessageOf(Meta(WaitFor(hand, Failed)).ErrorReport->Exception), testing::HasSubstr("GeneratedKey"));

  for (const char* target : {"90%", "80%"}) {
    Engine().ApplyFolderSettings(folder, {.TargetExploitability = target});
    Engine().Enqueue(folder, kSource);
    EXPECT_EQ(Meta(WaitFor(hand, Finished)).History().NormalizedKey->TargetExploitability, target);
  }

  // The key of a hand that was never solved is worked out to find its file.
  EXPECT_TRUE(Engine().Delete(Paste(folder, "Kc8c3c").Id));
}

TEST_F(EngineHistory, AHandOutlastsItsFolder) {
  const Guid folder = Engine().CreateFolder("Hands", kSource);
  const Guid hand = Paste(folder, "Kc8c3c", "100%").Id;
  CompoundTaskKey settings = SmallKey();
  settings.Task->Rake = Rake{.Amount = 0.05};
  Engine().ApplyFolderSettings(folder, settings);
  Engine().Calculate(hand, kSource);
  const HistoryRecordDto solved = Dto(WaitFor(hand, Finished));
  EXPECT_TRUE(Meta(hand).History().NormalizedKey->Task->Rake);
  services_.ReadMemory = nullptr;  // Only a new solver asks for memory.
  Shutdown();

  const std::vector<HistoryMeta> listed = Engine().LoadFolder(folder);
  ASSERT_EQ(listed.size(), 1);
  EXPECT_TRUE(listed[0].History().LazyLoad);
  Engine().Calculate(hand, kSource);
  EXPECT_EQ(Dto(WaitFor(hand, Finished)).IpEv, solved.IpEv);
}

/// A service whose history store refuses every record, as a full disk makes it do.
class EngineHistoryUnkept : public EngineHistory {
 protected:
  EngineHistoryUnkept() { Refuse(); }

  void Refuse() {
    transport_->On("UpsertHistoryItem", [](auto&&...) { throw HttpResponseException(errors::kRemoteError); });
  }

  /// As GetHistory answers.
  std::vector<Guid> Listed(int user = 0) {
    Engine(user).RequireHistory();
    std::vector<Guid> ids;
    for (const HistoryMeta& meta : Engine(user).GetHistoryMetas()) ids.push_back(meta.Id());
    return ids;
  }

  std::vector<Guid> Kept(int user = 0) {
    const auto items = services_.Backend->Client().GetAllHistoryItems(service_.SessionOf(user).Id);
    std::vector<Guid> ids;
    for (const HistoryItemDto& item : items.value()) ids.push_back(item.Id);
    return ids;
  }
};

TEST_F(EngineHistoryUnkept, AnEntryTellsThatItsRecordIsNotKeptUntilARetryLandsIt) {
  const Guid solved = Solve(SmallKey());
  WaitUntil([&] { return Dto(solved).ErrorCode == "QD08"; });
  EXPECT_THAT(Dto(solved).Exception, Optional(HasSubstr("Remote error")));
  EXPECT_EQ(Dto(solved).ClientStatus, "Finished");
  EXPECT_THAT(Kept(), IsEmpty());

  transport_->Clear();
  // A pass of the housekeeping sends it again once its wait is over.
  WaitUntil([&] {
    Tick();
    return !Dto(solved).ErrorCode;
  });
  EXPECT_THAT(Kept(), ElementsAre(solved));
  Shutdown();
  EXPECT_THAT(Listed(), ElementsAre(solved));
}

TEST_F(EngineHistoryUnkept, AnEntryOnlyOnDiskTellsWhyItsRecordIsNotKept) {
  Solve(SmallKey());
  Shutdown();
  Engine().RequireHistory();
  const std::vector<HistoryMeta> back = Engine().GetHistoryMetas();
  ASSERT_EQ(back.size(), 1);
  WaitUntil([&] { return Dto(back[0].Id()).ErrorCode == "QD08"; });
  EXPECT_EQ(Dto(back[0].Id()).HistoryStatus, "File");
  EXPECT_THAT(Dto(back[0].Id()).Exception, Optional(HasSubstr("Remote error")));
}

TEST_F(EngineHistoryUnkept, ASavedSolutionWhoseRecordWasLostGetsItBackInItsOwnUsersHistoryOnly) {
  const Guid id = Solve(SmallKey());
  const HistoryRecord solved = Meta(id).History();
  const std::optional<int> time = Dto(id).Time;
  Shutdown();
  transport_->Clear();

  EXPECT_THAT(Listed(1), IsEmpty());
  Engine().RequireHistory();
  const std::vector<HistoryMeta> back = Engine().GetHistoryMetas();
  ASSERT_EQ(back.size(), 1);
  EXPECT_NE(back[0].Id(), solved.Id);
  EXPECT_EQ(back[0].Status, File);
  EXPECT_EQ(back[0].History().NormalizedKey, solved.NormalizedKey);
  EXPECT_EQ(back[0].History().Key, solved.NormalizedKey);
  EXPECT_EQ(back[0].History().TreeSize, solved.TreeSize);
  EXPECT_EQ(back[0].History().Created, back[0].FileMeta->Created);
  // Its key finds its file.
  Engine().Calculate(back[0].Id(), kSource);
  EXPECT_EQ(Dto(WaitFor(back[0].Id(), Finished)).Time, time);

  // It lands, and is listed from then on rather than brought back again.
  WaitUntil([&] { return Kept() == std::vector{back[0].Id()}; });
  Shutdown();
  EXPECT_THAT(Listed(), ElementsAre(back[0].Id()));
  EXPECT_THAT(Kept(1), IsEmpty());
}

TEST_F(EngineHistoryUnkept, AnAutomaticSizeRecordThatLandedWithoutItsSizesIsTheOneEntryOfItsFile) {
  const CompoundTaskKey automatic = AutomaticKey();
  // The record lands as it is made, and the service refuses it whenever it names the sizes.
  transport_->On("UpsertHistoryItem", [](const HttpRequest& request, const std::stop_token&) {
    const std::string& item = request.Content.value().Bytes;
    const auto has = [&](std::string_view text) { return item.find(text) != std::string::npos; };
    if (has(R"("normalizedKey":"{)") && !has(HistoryRecord::kSavedSolutionSource)) {
      throw HttpResponseException(errors::kRemoteError);
    }
  });
  const Guid id = Solve(automatic);
  const std::optional<int> time = Dto(id).Time;
  ASSERT_THAT(Kept(), ElementsAre(id));
  Shutdown();

  EXPECT_THAT(Listed(), ElementsAre(id));
  EXPECT_EQ(Status(id), File);
  EXPECT_THAT(Kept(), ElementsAre(id));
  // A record that an earlier version brought back from the file stands for the same entry.
  HistoryRecord brought_back =
      HistoryRecord::Create(HistoryRecordType::Normal, HistoryRecord::kSavedSolutionSource, Meta(id).History().Created);
  brought_back.Key = brought_back.NormalizedKey = Meta(id).History().NormalizedKey;
  services_.Backend->Client().UpsertHistoryItem(brought_back.ToHistoryItem(), service_.SessionOf(0).Id);
  Shutdown();

  EXPECT_THAT(Listed(), ElementsAre(id));
  EXPECT_EQ(Status(id), File);
  EXPECT_EQ(Meta(brought_back.Id).Id(), id);
  Engine().Calculate(brought_back.Id, kSource);
  EXPECT_EQ(Dto(WaitFor(id, Finished)).Time, time);
}

TEST_F(EngineHistory, AnAutomaticSizeRecordTakesTheKeyOfNoFileWhoseSizesItsMarkerCouldNotHaveChosen) {
  const CompoundTaskKey automatic = AutomaticKey();
  const CompoundTaskKey normalized = Meta(Solve(automatic)).History().NormalizedKey.value();
  const auto with_flop_bets = [&](const std::vector<std::string>& sizes) {
    CompoundTaskKey key = normalized;
    for (RaiseRule& rule : key.Task->Rules) {
      if (rule.Phase == Phase::Flop && rule.State == RuleState::Bet) rule.Actions = sizes;
    }
    return key;
  };
  // The file names its sizes alone, so a solve of one candidate for each player cannot be told from it.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"75%"}, true}, {{}, true}, {{"40%", "90%", "130%"}, false}, {{"33%", "75%"}, false}, {{"90%"}, false}};
  EXPECT_TRUE(IsResolvedFrom(automatic, normalized, {}));
  for (const auto& [sizes, expected] : cases) {
    EXPECT_EQ(IsResolvedFrom(automatic, with_flop_bets(sizes), {}), expected) << ToStringSafe(sizes);
    HistoryRecord record = Record(automatic);
    EXPECT_EQ(TryTakeNormalizedKey(record, with_flop_bets(sizes), 1, 1, {}), expected);
  }
  CompoundTaskKey twice = automatic;
  twice.Task->Rules[0].Actions = {"Auto2"};
  EXPECT_FALSE(IsResolvedFrom(twice, with_flop_bets({"125%", "100%", "75%"}), {}));
  EXPECT_TRUE(IsResolvedFrom(twice, with_flop_bets({"125%", "25%"}), {}));
}

TEST_F(EngineHistory, AHistoryOverItsBoundLeavesTheSessionWorkingAndNamesItsFailure) {
  const Guid earlier = Solve(SmallKey());
  Shutdown();
  history_reply_bytes_ = 1024;  // Less than one record.
  std::atomic<int> listings = 0;
  transport_->On("GetAllHistoryItems", [&](auto&&...) { ++listings; });

  const Guid later = Solve(SmallKey("Qc7c2c"));
  const Guid queued = WaitFor(Enqueue(SmallKey("Jc6c2c")), Finished);
  for (int asked = 0; asked < 2; ++asked) {
    EXPECT_THAT([&] { Engine().RequireHistory(); },
                FailsWith<HttpResponseException>(
                    "The history could not be listed: The reply of the Quandrel internal API to GetAllHistoryItems is "
                    "larger than 1024 bytes"));
  }
  // It would be as long again, and is not sent again.
  EXPECT_EQ(listings, 1);
  // Without the list, the files are not taken for lost records.
  std::vector<Guid> listed;
  for (const HistoryMeta& meta : Engine().GetHistoryMetas()) listed.push_back(meta.Id());
  EXPECT_THAT(listed, UnorderedElementsAre(later, queued));

  Shutdown();
  history_reply_bytes_ = QuandrelInternalApiClient::DefaultHistoryReplyBytes();
  Engine().RequireHistory();
  listed.clear();
  for (const HistoryMeta& meta : Engine().GetHistoryMetas()) listed.push_back(meta.Id());
  EXPECT_THAT(listed, UnorderedElementsAre(earlier, later, queued));
}

/// A file saved before files named their owners names only the user's number, which another database gives another
/// user. It is the file of the user whose record of its key the internal API stored before the file was saved.
class UnnamedFile : public EngineHistory {
 protected:
  /// Solves a key as a session without an address, as sessions were when files named none, and gives its item as
  /// listed. A new engine has a client of its own: `client_` outlives it.
  HistoryItemDto SolveUnnamed() {
    unnamed_.User->Email.reset();
    const std::string named_text = ToJsonText(service_.SessionOf());
    std::string unnamed_text = ToJsonText(unnamed_);
    // Of the same length, which a reply gives before its session.
    unnamed_text.insert(unnamed_text.size() - 1, named_text.size() - unnamed_text.size(), ' ');
    Registry();
    transport_->Rewrite(named_text, unnamed_text);
    services_.Backend->Client().GetAllTournaments(unnamed_.Id);
    EXPECT_EQ(Engine().Session(), unnamed_);
    id_ = Solve(SmallKey());
    Shutdown();
    transport_->Rewrite("", "");
    file_ = Files().at(0);
    EXPECT_EQ(file_.UserEmail, "");
    backend_ = services_.Backend;
    return Client().GetAllHistoryItems(unnamed_.Id).value().at(0);
  }

  std::vector<SolutionMeta> Files() const {
    std::vector<SolutionMeta> metas;
    for (const auto& meta : SolverDiskStorageService(storage_.Path().string(), files_).ListMetas())
      metas.push_back(meta->Meta);
    return metas;
  }
  const QuandrelInternalApiClient& Client() const { return backend_->Client(); }

  Session unnamed_ = service_.SessionOf();
  Guid id_;
  SolutionMeta file_;
  std::shared_ptr<const BackendApiClient> backend_;
};

// A record brought back from the file may have been brought back from another user's file: it asks for nothing.
TEST_F(UnnamedFile, OnlyARecordAskedForBeforeAFileThatNamesNoOwnerReachesIt) {
  const HistoryItemDto asked = SolveUnnamed();
  ASSERT_LT(asked.Stored.value(), file_.Created.value());
  HistoryItemDto brought_back = asked;
  brought_back.CreatedSource = HistoryRecord::kSavedSolutionSource;
  brought_back.Created = file_.Created.value();
  for (const auto& [item, reaches] : {std::pair{brought_back, false}, std::pair{asked, true}}) {
    SCOPED_TRACE(*item.CreatedSource);
    Client().UpsertHistoryItem(item, unnamed_.Id);
    Engine().RequireHistory();
    EXPECT_THAT(Engine().GetHistoryMetas(), testing::SizeIs(1));
    EXPECT_EQ(Status(id_) == File, reaches);
    EXPECT_EQ(Engine().Delete(id_), reaches);
    Shutdown();
  }
  EXPECT_THAT(Files(), IsEmpty());
}

// Of the same number in another database, say: what its writer dates before the file is stored after it.
TEST_F(UnnamedFile, ARecordThatItsWriterDatesBeforeAFileThatNamesNoOwnerDoesNotReachIt) {
  HistoryItemDto backdated = SolveUnnamed();
  Database(service_.DataFolder() / "service.db").Run("DELETE FROM history");
  backdated.Id = Guid::New();
  backdated.Created = backdated.Calculated = *DateTime::TryParse("2000-01-01T00:00:00Z");
  Client().UpsertHistoryItem(backdated, unnamed_.Id);
  Engine().RequireHistory();
  EXPECT_THAT(Engine().GetHistoryMetas(), testing::SizeIs(1));
  EXPECT_NE(Status(backdated.Id), File);
  EXPECT_FALSE(Engine().Delete(backdated.Id));
  EXPECT_THAT(Files(), ElementsAre(file_));
}

/// The entries used since the history was loaded are known without looking at the others: each once, whether it was
/// modified before it was listed or after, in the order of the listing.
TEST(SessionHistory, KnowsTheModifiedEntriesInTheOrderOfTheListing) {
  SessionHistory history;
  const auto modify = [](const SessionHistory::Entry& entry) {
    entry->Update([](HistoryDescriptor::State& state) { state.Modified = true; });
  };
  std::vector<SessionHistory::Entry> listed;
  for (int index = 0; index < 5; ++index) {
    const SessionHistory::Entry entry =
        history.CreateDescriptor(HistoryRecord::Create(HistoryRecordType::Folder, "Test", DateTime()));
    if (index == 3) modify(entry);
    listed.push_back(history.Add(entry));
  }
  EXPECT_THAT(history.Modified(), ElementsAre(listed[3]));
  for (const int index : {4, 1, 4}) modify(listed[index]);
  EXPECT_THAT(history.Modified(), ElementsAre(listed[1], listed[3], listed[4]));
  EXPECT_EQ(history.Count(), 5);
  history.Dispose();
  EXPECT_THAT(history.Modified(), IsEmpty());
}

}  // namespace
}  // namespace quandrel
