#include <fmt/format.h>

#include "engine/storage/format/solver_file.h"
#include "engine/storage/solver_persistence_cache.h"
#include "engine/storage/storage_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

namespace fs = std::filesystem;

class PersistenceCache : public StorageFixture {
 protected:
  /// As a new process would have it.
  std::shared_ptr<SolverPersistenceCache> Start() const {
    const auto cache = SolverPersistenceCache::Create(storage_, backend_, clock_);
    cache->Ready().Wait();
    return cache;
  }

  void Refresh() const {
    clock_->WaitForSleepers(1);
    clock_->Advance(std::chrono::minutes(1));
    clock_->WaitForSleepers(1);
  }

  /// The iteration count tells the solutions of one key apart.
  static std::optional<int> RestoredTime(SolverPersistenceCache& cache, const Solved& solved) {
    const auto viewer = cache.TryRestore(solved.Key, *solved.Static()->Work(), nullptr, {});
    return viewer ? std::optional(viewer->GetData().Time) : std::nullopt;
  }

  /// Matches the listing of the key's file of the session's user.
  static auto ListingOf(const CompoundTaskKey& key, const Session& session) {
    return testing::Field(&ListedSolution::Digest, SolverPersistenceCache::DigestOf(key, session).value());
  }

  const Session& session_ = service_.SessionOf();
  const Solved first_ = Solve(TinyKey(), 1);
  const Solved second_ = Solve(TinyKey(), 2);
};

TEST_F(PersistenceCache, ASaveThatFailsAtAnyStepLeavesTheOldSolutionAndSaysSo) {
  const auto cache = Start();
  cache->Store(first_.Key, *first_.Viewer);
  const SolutionMeta meta = cache->TryGetMeta(first_.Key, session_).value();
  const std::string bytes = ReadBytes(meta.Path);

  std::vector<std::string> steps;
  files_->Before = [&](std::string_view step) { steps.emplace_back(step); };
  // Elsewhere: a new file of the key would take the place of the cache's.
  const SolutionMeta elsewhere{.Name = "steps", .Path = folder_.Path() / "steps.slv"};
  storage_.DeleteFile(storage_.Save(*second_.Viewer, second_.Key, elsewhere).value());
  ASSERT_THAT(std::span(steps).last(3), testing::ElementsAre("WriteAt", "Sync", "Commit"));

  for (size_t failing = 0; failing < steps.size(); ++failing) {
    SCOPED_TRACE(steps[failing] + " " + std::to_string(failing));
    files_->Before = [left = failing](std::string_view) mutable {
      if (left-- == 0) throw IOException("disk full");
    };
    EXPECT_THAT([&] { cache->Store(second_.Key, *second_.Viewer); }, FailsWith<IOException>("disk full"));
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(ReadBytes(meta.Path), bytes);
    EXPECT_EQ(cache->TryGetMeta(first_.Key, session_), meta);
  }

  cache->Store(second_.Key, *second_.Viewer);
  EXPECT_EQ(FileCount(), 1);
  EXPECT_EQ(RestoredTime(*Start(), second_), 2);
}

TEST_F(PersistenceCache, RestoresNothingFromAFileThatNoLongerFitsTheTree) {
  const auto cache = Start();
  cache->Store(first_.Key, *first_.Viewer);
  CompoundTaskKey other_sizes = TinyKey();
  other_sizes.Task->Rules[0].Actions.push_back("100%");
  const Solved other = Solve(other_sizes, 1);
  ASSERT_NE(other.Static()->Tree().Count(), first_.Static()->Tree().Count());

  EXPECT_EQ(cache->TryRestore(first_.Key, *first_.Static()->Work(), other.Static(), {}), nullptr);
  EXPECT_EQ(RestoredTime(*cache, first_), 1);
}

// A load lays a file's rows out by the suit symmetry that its solution was solved with, whatever the settings, and so
// does everything that is read alongside it.
TEST_F(PersistenceCache, TellsTheSuitSymmetryThatEachFileWasSolvedWith) {
  const Session& plain_session = service_.SessionOf(1);
  const auto work = ContextOf(plain_session).WithSuitSymmetry(false).GetWork(*first_.Key.Task);
  const KeyBuilder builder{backend_->GetStaticBuilder(work), SolverClarification::Create(first_.Key, work)};
  const std::shared_ptr<CfrSolver> solver = builder.CreateSolver();
  solver->IterateSlices();
  solver->Finish({.WithRiverBackup = true});
  ASSERT_TRUE(first_.Static()->Work()->SuitSymmetry());
  ASSERT_FALSE(work->SuitSymmetry());

  auto cache = Start();
  EXPECT_EQ(cache->WaitForSymmetry(first_.Key, session_), std::nullopt);
  cache->Store(first_.Key, *first_.Viewer);
  cache->Store(builder.ToCompoundTaskKey(), *CfrViewer::Create(*solver, builder.Clarification));
  cache = Start();
  EXPECT_EQ(cache->WaitForSymmetry(first_.Key, session_), true);
  EXPECT_EQ(cache->WaitForSymmetry(first_.Key, plain_session), false);

  const fs::path path = cache->WaitForMeta(first_.Key, session_).value().Path;
  WriteBytes(path, ReadBytes(path).substr(0, 20));
  EXPECT_EQ(cache->WaitForSymmetry(first_.Key, session_), std::nullopt);
}

TEST_F(PersistenceCache, TwoUsersWithOneKeyKeepTwoFiles) {
  const Solved other = Solve(TinyKey(), 4, /*user=*/1);
  ASSERT_EQ(other.Key, first_.Key);
  auto cache = Start();
  cache->Store(first_.Key, *first_.Viewer);
  EXPECT_FALSE(cache->Delete(other.Key, service_.SessionOf(1)));
  cache->Store(other.Key, *other.Viewer);

  cache = Start();
  EXPECT_EQ(RestoredTime(*cache, first_), 1);
  EXPECT_EQ(RestoredTime(*cache, other), 4);
  EXPECT_TRUE(cache->Delete(other.Key, service_.SessionOf(1)));
  EXPECT_EQ(RestoredTime(*cache, other), std::nullopt);
  EXPECT_EQ(RestoredTime(*cache, first_), 1);

  Session anonymous = session_;
  anonymous.User->Email.reset();
  EXPECT_FALSE(cache->WaitForMeta(first_.Key, anonymous));
}

/// The internal API numbers the users of each of its databases anew: one number is another user in another database.
TEST_F(PersistenceCache, AFileIsItsOwnersWhateverNumberTheOwnerHasNow) {
  Session moved = session_;
  moved.User->IdUser += 10;
  Session stranger = session_;
  stranger.User->Email = "stranger@example.test";
  auto cache = Start();
  cache->Store(first_.Key, *first_.Viewer);

  cache = Start();
  EXPECT_FALSE(cache->TryGetMeta(first_.Key, stranger));
  EXPECT_FALSE(cache->WaitForMeta(first_.Key, stranger));
  EXPECT_THAT(cache->ListFiles(stranger), testing::IsEmpty());
  EXPECT_FALSE(cache->Delete(first_.Key, stranger));
  EXPECT_EQ(FileCount(), 1);

  const Solved strangers = Solve(TinyKey(), 4, stranger);
  cache->Store(strangers.Key, *strangers.Viewer);
  EXPECT_EQ(FileCount(), 2);
  EXPECT_EQ(RestoredTime(*cache, first_), 1);
  EXPECT_EQ(RestoredTime(*cache, strangers), 4);
  EXPECT_THAT(cache->ListFiles(moved), testing::ElementsAre(ListingOf(first_.Key, moved)));
  EXPECT_TRUE(cache->Delete(first_.Key, moved));
  EXPECT_EQ(RestoredTime(*Start(), strangers), 4);
}

/// Files that name no owner, as those saved before files named theirs, go to the user who claims them first.
TEST_F(PersistenceCache, AFileThatNamesNoOwnerIsFoundOnlyByTheUserWhoAskedForItBeforeItWasSaved) {
  Session unnamed = session_;
  unnamed.User->Email.reset();
  Session stranger = session_;  // Of the same number, in another database.
  stranger.User->Email = "stranger@example.test";
  Session elsewhere = session_;
  elsewhere.User->IdUser += 10;
  const Solved old = Solve(TinyKey(), 5, unnamed);
  Start()->Store(old.Key, *old.Viewer);
  const SolutionMeta file = storage_.ListMetas().at(0)->Meta;
  ASSERT_EQ(file.UserEmail, "");
  const auto claim = [&](SolverPersistenceCache& cache, const Session& session, Duration before_saving) {
    const std::pair asked{old.Key, DateTime::FromUtc(file.Created.value().Utc() - before_saving)};
    cache.Claim(session, std::span(&asked, 1));
  };

  const auto cache = Start();
  EXPECT_FALSE(cache->TryGetMeta(old.Key, session_));
  claim(*cache, stranger, -std::chrono::seconds(1));  // Asked after it was saved.
  claim(*cache, elsewhere, std::chrono::hours(2));
  claim(*cache, session_, std::chrono::hours(1));
  claim(*cache, stranger, std::chrono::seconds(1));  // Later than the first to ask.
  EXPECT_FALSE(cache->TryGetMeta(old.Key, stranger));
  EXPECT_FALSE(cache->Delete(old.Key, stranger));
  EXPECT_FALSE(cache->TryGetMeta(old.Key, elsewhere));
  EXPECT_THAT(cache->ListFiles(session_), testing::IsEmpty());  // Nothing of it tells what its record was.
  EXPECT_EQ(cache->TryGetMeta(old.Key, session_), file);
  EXPECT_EQ(RestoredTime(*cache, first_), 5);

  // A save names the owner, in another process too.
  cache->Store(first_.Key, *first_.Viewer);
  EXPECT_EQ(FileCount(), 1);
  EXPECT_EQ(storage_.ListMetas().at(0)->Meta.UserEmail, *session_.User->Email);
  EXPECT_EQ(RestoredTime(*Start(), first_), 1);
  EXPECT_TRUE(cache->Delete(first_.Key, session_));
  EXPECT_EQ(FileCount(), 0);
}

/// An address such as "1", which the internal API accepts, is not the user of that number in a database of old.
TEST_F(PersistenceCache, AFileOfAnAddressThatReadsAsANumberNeverTakesTheNameOfAFileOfThatNumber) {
  Session unnamed = session_;
  unnamed.User->Email.reset();
  Session numeral = session_;
  numeral.User->Email = std::to_string(session_.User->IdUser);
  const Solved old = Solve(TinyKey(), 5, unnamed);
  Start()->Store(old.Key, *old.Viewer);
  const SolutionMeta file = storage_.ListMetas().at(0)->Meta;

  const Solved numerals = Solve(TinyKey(), 6, numeral);
  const auto cache = Start();
  EXPECT_FALSE(cache->HasFile(numerals.Key, numeral));
  cache->Store(numerals.Key, *numerals.Viewer);
  EXPECT_EQ(FileCount(), 2);
  EXPECT_EQ(ListedSolution::Of(storage_.ReadMeta(file.Path).value())->Meta, file);
  EXPECT_EQ(RestoredTime(*Start(), numerals), 6);
  EXPECT_TRUE(cache->Delete(numerals.Key, numeral));
  EXPECT_THAT(storage_.ListMetas(),
              testing::ElementsAre(testing::Pointee(testing::Field(&ListedSolution::Meta, file))));

  // The user who asked for the old file before it was saved still has it.
  const std::pair asked{old.Key, DateTime::FromUtc(file.Created.value().Utc() - std::chrono::hours(1))};
  cache->Claim(session_, std::span(&asked, 1));
  EXPECT_EQ(cache->TryGetMeta(old.Key, session_), file);
}

TEST_F(PersistenceCache, ProcessesThatShareTheFolderKeepOneFileOfAKeyAndDeleteEveryFileOfIt) {
  const auto first = Start();
  const auto second = Start();
  first->Store(first_.Key, *first_.Viewer);
  second->Store(second_.Key, *second_.Viewer);
  EXPECT_EQ(FileCount(), 1);
  EXPECT_EQ(RestoredTime(*first, first_), 2);

  // Files of the key under other names, as older saves and copies leave them.
  const fs::path saved = first->TryGetMeta(first_.Key, session_).value().Path;
  fs::create_directory(folder_.Path() / "old");
  for (const char* copy : {"a.slv", "old/b.slv"}) fs::copy_file(saved, folder_.Path() / copy);
  const auto third = Start();
  EXPECT_TRUE(third->Delete(first_.Key, session_));
  EXPECT_THAT(storage_.ListMetas(), testing::IsEmpty());
  EXPECT_FALSE(third->TryGetMeta(first_.Key, session_));
  // Those that listed the file a moment ago find it gone once they open it.
  EXPECT_FALSE(first->WaitForMeta(first_.Key, session_));
  EXPECT_EQ(RestoredTime(*second, first_), std::nullopt);
  EXPECT_EQ(RestoredTime(*Start(), first_), std::nullopt);
  EXPECT_FALSE(third->Delete(first_.Key, session_));

  // Deleting reads no folder: it removes what the last reading found, and what the key's own name holds, which another
  // process may have saved since.
  const auto fourth = Start();
  first->Store(first_.Key, *first_.Viewer);
  const fs::path own = first->TryGetMeta(first_.Key, session_).value().Path;
  files_->Before = [](std::string_view step) {
    if (step == "List") throw IOException("unreadable");
  };
  EXPECT_TRUE(fourth->Delete(first_.Key, session_));
  EXPECT_FALSE(fs::exists(own));
  first->Store(first_.Key, *first_.Viewer);
  EXPECT_TRUE(first->Delete(first_.Key, session_));
  EXPECT_FALSE(fs::exists(own));
}

/// A host that read the folder before another saved a key restores that solution instead of solving it again.
TEST_F(PersistenceCache, ALookupFindsWhatAnotherProcessSavedSinceTheFolderWasRead) {
  const auto saving = Start();
  const auto other = Start();
  saving->Store(second_.Key, *second_.Viewer);
  EXPECT_FALSE(other->TryGetMeta(second_.Key, session_));
  EXPECT_THAT(other->ListFiles(session_), testing::IsEmpty());

  EXPECT_EQ(RestoredTime(*other, second_), 2);
  EXPECT_EQ(other->TryGetMeta(second_.Key, session_), saving->TryGetMeta(second_.Key, session_));
  EXPECT_THAT(other->ListFiles(session_), testing::ElementsAre(ListingOf(second_.Key, session_)));
  EXPECT_FALSE(other->WaitForMeta(second_.Key, service_.SessionOf(1)));
}

/// The watch tells what another process saves, into folders made since the watch began too: those are watched from
/// then on, and the folder is not read again. Where there is no watch, the folder's next reading finds the files.
TEST_F(PersistenceCache, TakesTheFilesThatTheWatchTellsOfInFoldersMadeSinceTooWithoutReadingTheFolderAgain) {
  CompoundTaskKey other_key = TinyKey();
  other_key.TargetExploitability = "2%";
  const Solved other = Solve(other_key, 1);
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "listed");
    files_->Watches = watched;
    const auto cache = Start();
    const auto path_of = [&](const CompoundTaskKey& key) {
      const std::optional<SolutionMeta> meta = cache->TryGetMeta(key, session_);
      return meta ? std::optional(meta->Path) : std::nullopt;
    };
    std::atomic<int> listings = 0;
    files_->Before = [&](std::string_view operation) { listings += operation == "List" ? 1 : 0; };
    // Saved elsewhere and moved into a new folder below a new folder, before this process was told of either.
    const fs::path deeper = folder_.Path() / "new" / "deeper";
    fs::create_directories(deeper);
    fs::rename(storage_.Save(*first_.Viewer, first_.Key).value().Path, deeper / "first.slv");
    EXPECT_FALSE(cache->TryGetMeta(first_.Key, session_));
    cache->TakeArrivals();
    EXPECT_EQ(path_of(first_.Key), watched ? std::optional(deeper / "first.slv") : std::nullopt);
    // Into the folder made before, which is watched by now.
    fs::rename(storage_.Save(*other.Viewer, other.Key).value().Path, deeper / "other.slv");
    cache->TakeArrivals();
    EXPECT_EQ(path_of(other.Key), watched ? std::optional(deeper / "other.slv") : std::nullopt);
    EXPECT_EQ(listings, 0);

    files_->Before = [](std::string_view) {};
    Refresh();
    EXPECT_EQ(path_of(first_.Key), deeper / "first.slv");
    EXPECT_EQ(path_of(other.Key), deeper / "other.slv");
    fs::remove_all(folder_.Path() / "new");
  }
}

/// A file renamed by hand while the process runs is found by its key, as a new process finds it, and is the one that a
/// save writes over, whether or not the system watches the folder.
TEST_F(PersistenceCache, FindsAFileRenamedSinceTheFolderWasReadByItsKey) {
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "listed");
    files_->Watches = watched;
    const auto cache = Start();
    cache->Store(first_.Key, *first_.Viewer);
    const auto files = [&] {
      std::vector<fs::path> paths;
      for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
        if (entry.is_regular_file()) paths.push_back(entry.path());
      }
      return paths;
    };
    const fs::path saved = cache->TryGetMeta(first_.Key, session_).value().Path;
    // Into a folder made since the watch began too.
    for (const fs::path& renamed : {folder_.Path() / "renamed.slv", folder_.Path() / "old" / "again.slv"}) {
      SCOPED_TRACE(renamed);
      fs::create_directories(renamed.parent_path());
      fs::rename(files().at(0), renamed);
      EXPECT_EQ(cache->WaitForMeta(first_.Key, session_).value().Path, renamed);
      EXPECT_EQ(RestoredTime(*cache, first_), 1);
    }
    cache->Store(second_.Key, *second_.Viewer);
    EXPECT_THAT(files(), testing::ElementsAre(folder_.Path() / "old" / "again.slv"));
    EXPECT_EQ(RestoredTime(*Start(), first_), 2);
    EXPECT_TRUE(cache->Delete(first_.Key, session_));
    EXPECT_THAT(files(), testing::IsEmpty());
    fs::remove(folder_.Path() / "old");
    EXPECT_FALSE(fs::exists(saved));
  }
}

TEST_F(PersistenceCache, ALookupDuringADeleteOfItsKeyKeepsNoEntryOfTheDeletedFile) {
  const auto cache = Start();
  Start()->Store(first_.Key, *first_.Viewer);
  // The delete stops before it opens the file under the key's own name, and the lookup finds it there meanwhile.
  const Completion<> reached, released;
  files_->BeforeOpen = [=](const fs::path&) {
    if (reached.TrySetResult()) released.Wait();
  };
  const auto deletion = StartFlow([&] { return cache->Delete(first_.Key, session_); });
  reached.Wait();
  EXPECT_TRUE(cache->WaitForMeta(first_.Key, session_));
  released.TrySetResult();
  EXPECT_TRUE(deletion.Get());

  EXPECT_EQ(FileCount(), 0);
  EXPECT_FALSE(cache->TryGetMeta(first_.Key, session_));
  EXPECT_THAT(cache->ListFiles(session_), testing::IsEmpty());
  // Once the delete has ended, what the own name holds is found again.
  Start()->Store(first_.Key, *first_.Viewer);
  EXPECT_TRUE(cache->WaitForMeta(first_.Key, session_));
  EXPECT_TRUE(cache->TryGetMeta(first_.Key, session_));
}

/// The files that have arrived in the folder, read while a delete runs, keep no entry of the file that it removes.
TEST_F(PersistenceCache, ArrivalsReadDuringADeleteKeepNoEntryOfTheDeletedFile) {
  const auto cache = Start();
  Start()->Store(first_.Key, *first_.Viewer);  // Arrives after the listing, as another process's save does.
  // Whether an edit starts inside an entry reads the arrivals first.
  files_->BeforeRemove = [&](const fs::path&) {
    cache->HasFileStartingInside([](const Guid&) { return true; }, session_);
  };
  EXPECT_TRUE(cache->Delete(first_.Key, session_));
  files_->BeforeRemove = [](const fs::path&) {};

  EXPECT_EQ(FileCount(), 0);
  EXPECT_FALSE(cache->TryGetMeta(first_.Key, session_));
  EXPECT_THAT(cache->ListFiles(session_), testing::IsEmpty());
  // What arrives once the delete has ended is found as ever.
  Start()->Store(second_.Key, *second_.Viewer);
  EXPECT_FALSE(cache->HasFileStartingInside([](const Guid&) { return true; }, session_));
  EXPECT_TRUE(cache->TryGetMeta(second_.Key, session_));
}

/// A file that a delete could not open stays, and the next reading of the folder finds it again.
TEST_F(PersistenceCache, AFileThatADeleteCouldNotOpenIsFoundAgainByTheNextReading) {
  Start()->Store(first_.Key, *first_.Viewer);
  const auto cache = Start();
  files_->BeforeOpen = [](const fs::path& path) { throw IOException("Could not open " + path.string()); };
  EXPECT_FALSE(cache->Delete(first_.Key, session_));
  files_->BeforeOpen = [](const fs::path&) {};
  EXPECT_EQ(FileCount(), 1);

  Refresh();
  EXPECT_TRUE(cache->TryGetMeta(first_.Key, session_));
  EXPECT_EQ(RestoredTime(*cache, first_), 1);
}

// An edit names the entry that it starts inside. Its file holds that entry's, in whichever process sharing the folder
// it was saved, and since the folder's last reading too.
TEST_F(PersistenceCache, FindsTheFileOfAnEditByItsSourceWhereverItWasSaved) {
  const Guid source = Guid::New();
  CompoundTaskKey asked = TinyKey();
  asked.SourceId = source;
  const Solved edit = Solve(asked, 1);
  ASSERT_EQ(edit.Key.SourceId, source);
  const auto names = [](const Guid& id) { return [id](const Guid& named) { return named == id; }; };

  const auto cache = Start();
  cache->Store(first_.Key, *first_.Viewer);
  EXPECT_FALSE(cache->HasFileStartingInside(names(source), session_));
  Start()->Store(edit.Key, *edit.Viewer);
  EXPECT_TRUE(cache->HasFileStartingInside(names(source), session_));
  EXPECT_FALSE(cache->HasFileStartingInside(names(Guid::New()), session_));
  EXPECT_FALSE(cache->HasFileStartingInside(names(source), service_.SessionOf(1)));
  // Once another process has deleted it, it holds nothing.
  EXPECT_TRUE(Start()->Delete(edit.Key, session_));
  EXPECT_FALSE(cache->HasFileStartingInside(names(source), session_));
}

TEST_F(PersistenceCache, ALookupWaitsForTheSaveOfItsKey) {
  const auto cache = Start();
  cache->Store(first_.Key, *first_.Viewer);
  const Completion<> reached, released;
  files_->Before = [=](std::string_view step) {
    if (step == "Commit" && reached.TrySetResult()) released.Wait();
  };
  const auto save = StartFlow([&] { cache->Store(second_.Key, *second_.Viewer); });
  reached.Wait();

  const auto lookup = StartFlow([&] { return cache->WaitForMeta(first_.Key, session_); });
  EXPECT_FALSE(cache->TryGetMeta(first_.Key, session_));
  const std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(cache->WaitForMeta(first_.Key, session_, stop.get_token()), OperationCanceledException);

  // Another process neither lists nor removes the unfinished file, but clears away one that nobody holds.
  for (const auto& file : fs::directory_iterator(folder_.Path())) {
    if (file.path().extension() == ".slv" || file.path().stem() == "killed") continue;
    fs::copy_file(file, folder_.Path() / fs::path("killed").replace_extension(file.path().extension()));
  }
  EXPECT_EQ(FileCount(), 3);
  EXPECT_THAT(storage_.ListMetas(), testing::ElementsAre(testing::Pointee(testing::Field(
                                        &ListedSolution::Meta, testing::Field(&SolutionMeta::Time, 1)))));
  EXPECT_EQ(FileCount(), 2);

  released.TrySetResult();
  save.Get();
  EXPECT_EQ(lookup.Get().value().Time, 2);
}

TEST_F(PersistenceCache, FollowsTheFolderAndUsesThePathsThatItListed) {
  const TemporaryFolder outside;
  const SolutionMeta hostile{.Name = (outside.Path() / "victim").string(), .Path = outside.Path() / "linked.slv"};
  storage_.Save(*first_.Viewer, first_.Key, hostile);
  WriteBytes(hostile.Name + ".slv", "not ours");
  WriteBytes(folder_.Path() / "notes.txt", "\xFF\xFF\xFF\xFF\x07 is a length far beyond this file");
  fs::create_directory_symlink(outside.Path(), folder_.Path() / "link");
  const auto cache = Start();
  EXPECT_FALSE(cache->TryGetMeta(first_.Key, session_));

  const fs::path copy = folder_.Path() / "old" / "renamed";
  fs::create_directory(copy.parent_path());
  fs::copy_file(hostile.Path, copy);
  Refresh();
  EXPECT_EQ(RestoredTime(*cache, first_), 1);
  cache->Store(second_.Key, *second_.Viewer);
  EXPECT_EQ(RestoredTime(*cache, first_), 2);
  EXPECT_EQ(cache->TryGetMeta(first_.Key, session_).value().Path, copy);

  EXPECT_TRUE(cache->Delete(first_.Key, session_));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(ReadBytes(hostile.Name + ".slv"), "not ours");
  Refresh();
  EXPECT_FALSE(cache->TryGetMeta(first_.Key, session_));
}

/// A file of `size` bytes, all but the first of them a hole, whose length in front claims a header of `claimed` bytes.
void WriteClaiming(const fs::path& path, uint64_t claimed, uint64_t size) {
  std::string length;
  for (; claimed >= 0x80; claimed >>= 7) length += static_cast<char>(claimed | 0x80);
  length += static_cast<char>(claimed);
  std::ofstream(path, std::ios::binary) << length;
  fs::resize_file(path, size);
}

TEST_F(PersistenceCache, AListingReadsADamagedHeaderOnlyAsFarAsItsFirstBadBytesAndAFileAgainOnlyOnceItChanges) {
  const fs::path real = storage_.Save(*first_.Viewer, first_.Key).value().Path;
  // Damage may leave a length in front that claims nearly the longest header there may be, and the bytes to match.
  constexpr uint64_t kClaimed = kMaxHeaderBytes - 64;
  constexpr int kClaiming = 3;
  for (int i = 0; i < kClaiming; ++i) WriteClaiming(folder_.Path() / fmt::format("{}.slv", i), kClaimed, 64 << 20);
  const auto read_by_listing = [&] {
    files_->BytesRead = 0;
    EXPECT_THAT(storage_.ListMetas(), testing::ElementsAre(testing::Pointee(testing::Field(
                                          &ListedSolution::Meta, testing::Field(&SolutionMeta::Path, real)))));
    return files_->BytesRead.load();
  };

  // Their first bytes tell that they hold no header.
  EXPECT_THAT(read_by_listing(), testing::AllOf(testing::Gt(0), testing::Lt(kClaiming << 20)));
  EXPECT_EQ(read_by_listing(), 0);
  // What the listing keeps of a file is handed out as it is, not copied, so that a cache holds no second header.
  const std::shared_ptr<const ListedSolution> kept = storage_.ListMetas().at(0);
  EXPECT_EQ(storage_.ListMetas().at(0), kept);
  WriteBytes(real, ReadBytes(real));
  EXPECT_THAT(read_by_listing(), testing::AllOf(testing::Gt(0), testing::Lt(1 << 20)));
  EXPECT_EQ(read_by_listing(), 0);
}

/// A large first listing reads the headers on several threads, and gives what reading each file alone gives, in the
/// folder's order.
TEST_F(PersistenceCache, AListingOfManyFilesGivesWhatEachOfThemHoldsInTheFoldersOrder) {
  constexpr int kCopies = 600;
  const fs::path saved = storage_.Save(*first_.Viewer, first_.Key).value().Path;
  for (int copy = 0; copy < kCopies; ++copy) fs::copy_file(saved, folder_.Path() / fmt::format("{}.slv", copy));
  WriteBytes(folder_.Path() / "300.slv", "damaged");
  const SolverDiskStorageService fresh(folder_.Path().string());
  std::vector<SolutionMeta> alone;
  for (const ListedFile& file : IFileSystem::System()->List(folder_.Path())) {
    if (const std::optional<SolutionMeta> meta = fresh.ReadMeta(file.Path))
      alone.push_back(ListedSolution::Of(*meta)->Meta);
  }
  std::vector<SolutionMeta> listed;
  for (const std::shared_ptr<const ListedSolution>& file : fresh.ListMetas()) listed.push_back(file->Meta);
  EXPECT_EQ(listed.size(), kCopies);
  EXPECT_EQ(listed, alone);
  EXPECT_THAT(Start()->ListFiles(session_), testing::ElementsAre(ListingOf(first_.Key, session_)));
}

/// A full-range key makes a header of some 80 kB, so a user's folder may hold far more headers than any one file may.
TEST_F(PersistenceCache, FindsEveryFileAtTheFirstReadingHoweverLongTheirHeadersAreInAll) {
  constexpr int kFiles = 2;  // Of two users, for want of more.
  constexpr size_t kName = kMaxHeaderBytes / kFiles + (1 << 20);
  std::vector<Solved> solved;
  for (int user = 0; user < kFiles; ++user) {
    solved.push_back(Solve(TinyKey(), user + 1, user));
    const SolutionMeta place{.Name = std::string(kName, 'n'), .Path = folder_.Path() / fmt::format("{}.slv", user)};
    storage_.Save(*solved.back().Viewer, solved.back().Key, place);
  }
  const auto expect_all = [&](SolverPersistenceCache& cache) {
    for (int user = 0; user < kFiles; ++user) {
      SCOPED_TRACE(user);
      EXPECT_TRUE(cache.TryGetMeta(solved[user].Key, service_.SessionOf(user)));
      EXPECT_THAT(cache.ListFiles(service_.SessionOf(user)), testing::SizeIs(1));
    }
  };

  const auto cache = Start();
  expect_all(*cache);
  const auto elsewhere = SolverPersistenceCache::Create(SolverDiskStorageService(folder_.Path().string()), backend_);
  elsewhere->Ready().Wait();
  expect_all(*elsewhere);
  for (const fs::directory_entry& file : fs::directory_iterator(folder_.Path())) {
    fs::last_write_time(file.path(), file.last_write_time() + std::chrono::seconds(1));
  }
  Refresh();
  expect_all(*cache);
  EXPECT_EQ(RestoredTime(*cache, solved.back()), kFiles);
}

TEST_F(PersistenceCache, IsReadyWithoutAUsableFolder) {
  files_->Before = [](std::string_view) { throw IOException("unreadable"); };
  EXPECT_FALSE(Start()->WaitForMeta(first_.Key, session_));

  WriteBytes(folder_.Path() / "file", "");
  const SolverDiskStorageService blocked((folder_.Path() / "file" / "solutions").string());
  const auto failing = SolverPersistenceCache::Create(blocked, backend_, clock_);
  EXPECT_THAT([&] { failing->Store(first_.Key, *first_.Viewer); }, FailsWith<IOException>("Could not create"));

  const auto without = SolverPersistenceCache::Create(SolverDiskStorageService(std::nullopt), backend_, clock_);
  without->Store(first_.Key, *first_.Viewer);
  EXPECT_FALSE(without->Delete(first_.Key, session_));
}

TEST_F(PersistenceCache, KeepsNoSolveThatIgnoresItsTarget) {
  const Solved endless = Solve({.Task = TinyKey().Task});
  Start()->Store(endless.Key, *endless.Viewer);
  EXPECT_EQ(FileCount(), 0);
}

}  // namespace
}  // namespace quandrel
