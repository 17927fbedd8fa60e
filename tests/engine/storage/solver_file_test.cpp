/*
 * Solves small trees, saves them through the storage, alters the resulting files and checks that a
 * load gives back the same numbers or is refused. A file is a length-prefixed header followed by
 * frames, either plain or inside one zip entry whose comment carries checksums. `OpenedFile` takes
 * a file apart and writes it back plain, so its tests reach the checks on content, while
 * `DamagedFile` works on the raw bytes and so reaches the checksums and the archive's structure.
 * `Numbers` flattens a viewer into lists, which makes two loads comparable. The later tests need
 * no solve: they feed hand-made bytes to the readers and bound how much is read or allocated.
 */
#include "engine/storage/format/solver_file.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>

#include <boost/json.hpp>
#include <fmt/format.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/delimited_message_util.h>

#include "engine/storage/format/exploitability_mapping.h"
#include "engine/storage/format/header_check.h"
#include "engine/storage/format/zip_archive.h"
#include "engine/storage/solver_persistence_cache.h"
#include "engine/storage/storage_fixture.h"
#include "remote/binary_reply.h"
#include "solver/accessor/river_runouts_backup.h"
#include "solver/backup/cfr_backup.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using testing::FloatNear;
using testing::Pointwise;

/// A file taken apart, to be changed and written back with a plain payload.
struct OpenedFile {
  MetaDto Header;
  std::vector<SolverFrameDto> Frames;

  explicit OpenedFile(const std::filesystem::path& path) {
    const SolverFile file(IFileSystem::System()->Open(path));
    Header = file.Header();
    // `Write` puts the frames straight behind the header with no archive around them, so the flag
    // has to say that the payload is plain.
    Header.set_compressed(false);
    // Runs until no byte remains, so the empty frame that ends the payload becomes the last
    // element of `Frames` as well. `River` and the tests that drop or count frames rely on it
    // being there.
    for (const auto payload = file.OpenPayload(); payload->Remaining() > 0;) {
      EXPECT_TRUE(Frames.emplace_back().ParseFromString(payload->ReadDelimited()));
    }
  }

  // These three return references into `Frames`, so a change through them is what `Write` puts
  // out. The positions are those of the tiny solution: flop, turn, river, then the empty frame.
  // After a test has moved or removed frames they point elsewhere.
  StrategyContainerStrategyDto& Strategy() { return *Frames[0].mutable_strategycontainer()->mutable_entries(0); }
  CounterfactualDto& Values() { return *Frames[1].mutable_backup()->mutable_counterfactuals(0); }
  // Counted from the end: the last frame is the empty one and the river's stands just before it.
  RiverDataDto& River() { return *Frames.end()[-2].mutable_riverrunoutsbackup()->mutable_data(0); }

  // The stream is closed by its destructor on return, so the file is complete by the time a caller
  // loads it.
  void Write(const std::filesystem::path& path) const {
    std::ofstream file(path, std::ios::binary);
    google::protobuf::util::SerializeDelimitedToOstream(Header, &file);
    for (const SolverFrameDto& frame : Frames) google::protobuf::util::SerializeDelimitedToOstream(frame, &file);
  }
};

// The numbers of a viewer in a fixed order: street by street, node by node, owner by owner. Two
// viewers of the same tree therefore line up position by position, and a value that one of them
// lacks shows as a difference in length.
struct Numbers {
  std::vector<float> Probabilities;
  std::vector<uint32_t> Exact;  ///< As bits, since NaN occurs.

  explicit Numbers(const CfrViewer& viewer) {
    const CfrViewer::Data& data = viewer.GetData();
    for (const Street& street : data.Static->Streets().Streets()) {
      for (const int node : data.Static->Tree().NodesOf(street.Phase())) {
        // River numbers are held per runout in `RiverBackup`, those of the other streets in
        // `Strategies` and `Backup`, hence two ways to collect them.
        street.Phase() == Phase::River ? AddRiver(data, street, node) : AddStreet(data, street, node);
      }
    }
  }

  void AddStreet(const CfrViewer::Data& data, const Street& street, int node) {
    if (const auto strategy = data.Strategies->TryGetStrategy(data.Static->Tree()[node].Meta, street.Runouts)) {
      // Grows first and takes the span afterwards, since growing may move the storage. With 10
      // values held and a strategy of 6, the vector becomes 16 long and the copy fills places 10
      // to 15.
      Probabilities.resize(Probabilities.size() + strategy->Size());
      strategy->CopyTo(std::span(Probabilities).last(strategy->Size()));
      // The kind of lock is recorded too, so a strategy that came back with the right
      // probabilities but without its lock would compare unequal.
      Exact.push_back(static_cast<uint32_t>(strategy->LockMeta().Type));
    }
    for (const Owner owner : kOwners) {
      if (const auto values = data.Backup->FindCounterfactual(street, node, owner)) AddExact(*values);
    }
  }

  void AddRiver(const CfrViewer::Data& data, const Street& street, int node) {
    // A solution can lack river data altogether, or data for this runout. Either way nothing is
    // added here.
    const RiverData* river = data.RiverBackup ? data.RiverBackup->Find(street.Runouts) : nullptr;
    if (!river) return;
    for (const Owner owner : kOwners) {
      // The temporary array lives until the end of the full expression, which is long enough for
      // the span that `AddExact` takes of it.
      AddExact(std::array{river->GetPoint(node, owner).Ev, river->GetPoint(node, owner).Equity});
    }
    AddExact(river->GetStrategy(node));
  }

  void AddExact(std::span<const float> values) {
    // NaN compares unequal to itself and has many bit patterns, so each NaN becomes the one value
    // ~0u. That pattern is itself a NaN, so no ordinary number can collide with it. Other values
    // keep their bits: 1.0f gives 0x3F800000, and 0.0f differs from -0.0f.
    for (const float value : values) Exact.push_back(std::isnan(value) ? ~0u : std::bit_cast<uint32_t>(value));
  }

  // Compares both lists without tolerance, the probabilities included. It suits two loads of the
  // same data; a test that compares a load with the solve itself needs a tolerance for the
  // probabilities.
  bool operator==(const Numbers&) const = default;
};

class SolutionFile : public StorageFixture {
 protected:
  /// Null also after a fault.
  std::shared_ptr<const CfrViewer> TryLoad(const SolutionMeta& meta, const Solved& solved) const {
    // Turns `Failure` alone into null. An exception of an unrelated type still passes through and
    // fails the test, so a damaged file cannot cause, say, a stray std::length_error unnoticed.
    try {
      return storage_.Load(meta, ContextOf(), solved.Static());
    } catch (const Failure&) {
      return nullptr;
    }
  }
};

// Saves a solution made with suit symmetry and loads it into static data built without it, so the
// stored numbers have to be carried over to a differently built tree.
TEST_F(SolutionFile, BringsBackALockedSolutionUnderOtherSettings) {
  CompoundTaskKey key{.Task = SmallBettingTask("2c7c9c", "AA,AKs,88", "KK,QQ,T8s"), .TargetExploitability = "1%"};
  key.Locks = {{.Pockets = JsonMap<PocketEntry>{{"KK", PocketEntry{.Strategy = std::vector{0.25f, 0.75f}}}}}};
  const Solved solved = Solve(key, 5);
  const CfrViewer::Data& saved = solved.Viewer->GetData();
  // Without locks, a river and symmetry in the saved solution the comparisons below would hold but
  // prove little.
  ASSERT_TRUE(saved.Locks && saved.RiverBackup && saved.Static->Work()->SuitSymmetry());
  const SolutionMeta meta = storage_.Save(*solved.Viewer, solved.Key).value();

  SolveContext context = ContextOf();
  context.Settings.SuitSymmetry = false;
  const auto without_symmetry = backend_->BuildStatic(context.GetWork(*key.Task));
  const auto loaded = storage_.Load(meta, context, without_symmetry);
  ASSERT_TRUE(loaded);

  const Numbers before(*solved.Viewer), after(*loaded);
  // Probabilities may differ in their last digits after storage. Everything in `Exact` has to
  // agree bit for bit.
  EXPECT_THAT(after.Probabilities, Pointwise(FloatNear(1e-6f), before.Probabilities));
  EXPECT_TRUE(after.Exact == before.Exact);
  EXPECT_EQ(loaded->GetData().Time, 5);
  EXPECT_EQ(loaded->GetData().Clarification->Locks(), solved.Key.Locks);
  EXPECT_EQ(loaded->GetData().Exploitability->Value(), saved.Exploitability->Value());
  // The saved viewer still computes its EVs from the builder, while the loaded one has them as
  // stored. Both ways must give the same pair.
  EXPECT_EQ(loaded->GetData().Exploitability->StoredEvs(),
            saved.Exploitability->ComputeEvs(saved.Static->GetBuilder().get()).value());
}

TEST_F(SolutionFile, HasItsHeaderThenOneZipEntryOfFrames) {
  const Solved solved = Solve(TinyKey());
  // The clock moves on between the solve and the save, so `Created` matches `UtcNow` below only if
  // it is the time of the save; the time of the solve would be 1.5 seconds short.
  clock_->Advance(std::chrono::milliseconds(1500));
  const SolutionMeta meta = storage_.Save(*solved.Viewer, solved.Key).value();
  EXPECT_THAT(
      storage_.ListMetas(),
      testing::ElementsAre(testing::Pointee(testing::Field(&ListedSolution::Meta, ListedSolution::Of(meta)->Meta))));
  EXPECT_EQ(meta.Path, folder_.Path() / (Guid::Parse(meta.Name).ToString() + ".slv"));
  EXPECT_EQ(meta.Created, clock_->UtcNow());
  EXPECT_EQ(meta.IdUser, service_.SessionOf().User->IdUser);
  EXPECT_THAT(meta.ToString(), testing::StartsWith("Meta { Version = 1.7.0, Intro = QDL, Name = "));
  EXPECT_TRUE(meta.Compact && meta.Normalized && meta.Compressed && !meta.HalfPrecision);

  const std::string bytes = ReadBytes(meta.Path);
  // Reading the delimited header leaves the offset at the first byte behind it, its length prefix
  // counted in. That is where the archive starts.
  FileSource head(files_->Open(meta.Path), 0);
  head.ReadDelimited();
  EXPECT_EQ(bytes.substr(head.Offset(), 4), "PK\3\4");
  // A zip local file header has 30 fixed bytes before the entry's name, and "solver.bin" has 10
  // characters.
  EXPECT_EQ(bytes.substr(head.Offset() + 30, 10), "solver.bin");

  std::vector<std::string> names;
  OpenedFile opened(meta.Path);
  for (const SolverFrameDto& frame : opened.Frames) names.push_back(frame.name() + frame.version());
  // The river frame and the empty one at the end have neither name nor version, hence the two
  // empty strings.
  EXPECT_THAT(names, testing::ElementsAre("Flop1.7.0", "Turn1.7.0", "", ""));
  EXPECT_EQ(opened.Frames.back().ByteSizeLong(), 0u);
  EXPECT_EQ(opened.River().runouts(), "Td|3h");
  EXPECT_EQ(opened.River().strategies_size(), meta.TreeSize);

  std::string renamed = bytes;
  // The last occurrence of the name is the one in the archive's central directory, behind the
  // data. The copy in the local header stays as it was, so the failure shows that the entry is
  // looked up through the directory. The load gets there without needing the static data, which is
  // null here.
  renamed[renamed.rfind("solver.bin")] = 'S';
  WriteBytes(meta.Path, renamed);
  EXPECT_THAT([&] { storage_.Load(meta, ContextOf(), nullptr); }, FailsWith("archive.GetEntry(ArchiveFileName)"));
}

// Tries the largest header that can be read back and one slightly above it, which the writer
// itself has to refuse.
TEST_F(SolutionFile, HasNoHeaderThatIsTooLongToBeReadAgain) {
  const Solved solved = Solve(TinyKey());
  const std::filesystem::path path = folder_.Path() / "long.slv";
  MetaDto header;
  // Takes 2 bytes in the header. The name's tag and its four-byte length add 5, so with a name of
  // 67,108,856 bytes the header comes to 67,108,863.
  header.set_compressed(true);
  // With the flag and the field's tag and length, 64 MiB less a byte.
  header.set_name(std::string((64 << 20) - 8, 'n'));
  {
    const auto file = files_->Create(path);
    WriteSolverEntry(header, solved.Viewer->GetData(), *file);
    file->Commit();
  }
  EXPECT_EQ(SolverFile(files_->Open(path)).Header().name(), header.name());

  // Brings the name alone to exactly 64 MiB and the header to 7 bytes more.
  header.mutable_name()->append(8, 'n');
  const auto file = files_->Create(path);
  // The refusal has to come while writing, before `Commit`, so that no finished file exists whose
  // header cannot be read.
  EXPECT_THROW(WriteSolverEntry(header, solved.Viewer->GetData(), *file), IOException);
}

TEST_F(SolutionFile, NeverAnswersFromACutOrFlippedPayload) {
  const Solved solved = Solve(TinyKey());
  const SolutionMeta meta = storage_.Save(*solved.Viewer, solved.Key).value();
  const std::string whole = ReadBytes(meta.Path);
  // Taken from a load rather than from the solve, because the comparison below is exact and
  // storing may alter the last digits of a probability.
  const Numbers expected(*TryLoad(meta, solved));
  // The first occurrence of the name is in the local header, and the last "PK\1\2" marks the
  // entry's record in the central directory. The stretch between them is the bulk of the file.
  const size_t deflate_start = whole.find("solver.bin") + 30, deflate_end = whole.rfind("PK\1\2");

  size_t answered = 0;
  // Goes byte by byte through the archive's structure and in steps of 7 through the compressed
  // data to save time. As 7 is one less than 8, `at % 8` falls by one with each such step, so all
  // eight bit positions still get their turn: at 100 bit 4 is flipped, at 107 bit 3.
  for (size_t at = 0; at<whole.size(); at += at> deflate_start && at < deflate_end ? 7 : 1) {
    // Keeps the bytes before `at`. Since `at` is below the size, at least one byte is missing each
    // time, and no such file may load.
    WriteBytes(meta.Path, whole.substr(0, at));
    EXPECT_FALSE(TryLoad(meta, solved)) << "cut at " << at;

    std::string flipped = whole;
    flipped[at] ^= static_cast<char>(1 << at % 8);
    WriteBytes(meta.Path, flipped);
    // Called for its effect alone: listing a folder with a damaged file must not throw.
    storage_.ListMetas();
    // Some bits mean nothing, such as the archive's dates.
    const auto loaded = TryLoad(meta, solved);
    EXPECT_TRUE(!loaded || Numbers(*loaded) == expected) << "flip at " << at;
    // Counts the flips within the compressed data that still loaded. Each of those also had to
    // give the expected numbers, and there may be just a few.
    answered += loaded && at >= deflate_start && at < deflate_end;
  }
  EXPECT_LT(answered, 10u);
}

/// A saved solution, and what the storage makes of its file once it is damaged.
class DamagedFile : public SolutionFile {
 protected:
  // What `Expect` observed. `Loads` is at most 1 if nothing was listed, since then there is one
  // header to try, and at most 2 otherwise.
  struct Outcome {
    bool IsListed = false;
    int Loads = 0;  ///< Of the two headers that `Expect` tries.
  };

  /// The bytes of the file with one byte changed.
  std::string Flipped(size_t at, int mask) const {
    // Works on a copy, so `whole_` stays intact for the next damage. A mask of one bit flips that
    // bit, 0xFF inverts the whole byte.
    std::string bytes = whole_;
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    return bytes;
  }

  /// Of the header and its length in front.
  static size_t HeadSizeOf(const std::filesystem::path& path) {
    FileSource head(IFileSystem::System()->Open(path), 0);
    head.ReadDelimited();
    return head.Offset();
  }

  // Starts with the length prefix, as these are the bytes over which the header's checksum is
  // taken.
  std::string Head() const { return whole_.substr(0, head_size_); }

  /// The file as it was written before its archive had a comment.
  static std::string WithoutCheck(std::string_view bytes) {
    // The record that ends a zip archive has 22 fixed bytes, the last two being the length of the
    // comment that follows. The comment and its length have to go together: each removed alone is
    // a damage, which another test expects to be refused.
    const size_t end = bytes.rfind("PK\5\6") + 22;
    std::string older(bytes.substr(0, end));
    older[end - 2] = older[end - 1] = 0;
    return older;
  }

  /// Each with its length in front, the empty one that ends them included.
  static std::vector<std::string> FramesOf(const std::filesystem::path& path) {
    std::vector<std::string> frames;
    const auto payload = SolverFile(IFileSystem::System()->Open(path)).OpenPayload();
    // The start value just gets the loop going. The test for emptiness comes after the frame has
    // been added, which is how the final empty frame gets into the result.
    for (std::string frame = "-"; !frame.empty();) {
      frame = payload->ReadDelimited();
      std::string& delimited = frames.emplace_back();
      google::protobuf::io::StringOutputStream stream(&delimited);
      // `coded` is destroyed before `stream` at the end of each round and then trims the string to
      // the bytes written. Before that the string may be longer than its content, so it must not
      // be used within the round.
      google::protobuf::io::CodedOutputStream coded(&stream);
      coded.WriteVarint32(frame.size());
      coded.WriteString(frame);
    }
    return frames;
  }

  /// A sound file of `head` and `frames`, whose archive has the comment that `check` gives for the checksum of the
  /// frames.
  std::string Written(std::string_view head, std::span<const std::string> frames,
                      const std::function<std::string(uint32_t)>& check) const {
    // The writer needs a file, so the bytes go through one that is read back and removed. `Expect`
    // allows one listed solution at most, so nothing may stay behind in the folder.
    const std::filesystem::path path = folder_.Path() / "written.partial";
    {
      const auto file = IFileSystem::System()->Create(path);
      file->WriteAt(0, head);
      // The archive begins right behind the header, and its offsets are told so through the second
      // argument.
      ZipWriter archive(*file, head.size());
      for (const std::string& frame : frames) archive.Append(DeflatedChunk::Of(frame, DeflatedChunk::Content::Records));
      // The checksum is asked for after the last `Append`, when it covers all the frames. `check`
      // may use it or put another in its place, as the splices do.
      archive.Finish(check(archive.Crc()));
      file->Commit();
    }
    std::string bytes = ReadBytes(path);
    std::filesystem::remove(path);
    return bytes;
  }

  /// The file with its payload cut after `count` frames, in an archive that is sound and vouches for the header.
  std::string CutAfterFrames(size_t count) const {
    // Both checksums fit the shortened content, so they cannot give the cut away. What remains to
    // notice it is the frames themselves: with 3 of 4 the river is there but the empty frame at
    // the end is missing. With the full count the file is whole again.
    return Written(Head(), std::span(frames_).first(count),
                   [&](uint32_t frames_crc) { return FileCheckOf(Crc32(Head()), frames_crc); });
  }

  /// Puts `bytes` in place of the file, then lists it, and loads it with the header that the listing gives and with the
  /// one known from before the damage. The listing gives the intact header or nothing, and a load gives the intact
  /// solution or nothing.
  Outcome Expect(std::string_view bytes, const std::string& damage) {
    // Adds the description of the damage to each failure reported in this scope, as the callers
    // run through a great many of them.
    SCOPED_TRACE(damage);
    WriteBytes(intact_.Path, bytes);
    const std::vector<std::shared_ptr<const ListedSolution>> listed = storage_.ListMetas();
    EXPECT_LE(listed.size(), 1u);
    // The header from before the damage is tried even if the listing gives none, so a load has to
    // detect the damage by itself and cannot lean on the listing.
    std::vector<SolutionMeta> metas{intact_};
    if (!listed.empty()) {
      SolutionMeta known = listed[0]->Meta;
      known.FileSize = intact_.FileSize;  // Only a cut changes it, and then rightly.
      EXPECT_TRUE(known == ListedSolution::Of(intact_)->Meta) << known.ToString();
      // The listing holds no key text, so the load takes the header as the file gives it again.
      if (std::optional<SolutionMeta> read = storage_.ReadMeta(listed[0]->Meta.Path)) metas.push_back(*std::move(read));
    }
    Outcome outcome{.IsListed = !listed.empty()};
    for (const SolutionMeta& meta : metas) {
      const auto loaded = TryLoad(meta, solved_);
      // A refusal is a permitted result here. Callers that expect a certain number of loads check
      // `Loads` themselves.
      if (!loaded) continue;
      const CfrViewer::Data& data = loaded->GetData();
      EXPECT_TRUE(Numbers(*loaded) == numbers_);
      EXPECT_TRUE(data.Exploitability && *data.Exploitability == *intact_.Exploitability);
      EXPECT_EQ(data.Time, intact_.Time);
      ++outcome.Loads;
    }
    return outcome;
  }

  // Initialised in the order of declaration, which matters: saving needs the solve, and the fields
  // after `intact_` read the file it names. All of it happens before the test body can damage that
  // file.
  const Solved solved_ = Solve(TinyKey());
  const SolutionMeta intact_ = storage_.Save(*solved_.Viewer, solved_.Key).value();
  const std::string whole_ = ReadBytes(intact_.Path);
  // From a load, not from the solve, as `Expect` compares exactly.
  const Numbers numbers_{*TryLoad(intact_, solved_)};
  const size_t head_size_ = HeadSizeOf(intact_.Path);
  const std::vector<std::string> frames_ = FramesOf(intact_.Path);
};

TEST_F(DamagedFile, ReportsTheIntactNumbersOrNone) {
  // Otherwise the comparison of the exploitability in `Expect` would cover less than the whole of
  // it.
  ASSERT_TRUE(intact_.Exploitability && intact_.Exploitability->PlayerPoints());
  int listed = 0;
  for (size_t at = 0; at < head_size_; ++at) {
    // A single bit, which differs from byte to byte, and then all eight at once. The header's
    // checksum covers its length prefix too, so not one of these files may be listed.
    for (const int mask : {1 << at % 8, 0xFF}) {
      listed += Expect(Flipped(at, mask), fmt::format("header byte {} ^ {:#x}", at, mask)).IsListed;
    }
  }
  EXPECT_EQ(listed, 0);

  // Each byte of what ends the archive, and some hundreds of those before it.
  const size_t archive_end = whole_.rfind("PK\5\6");
  // At least 1, or the loop would stand still for a short archive. 9,000 bytes give a step of 30;
  // 250 bytes would give 0.
  const size_t step = std::max<size_t>((archive_end - head_size_) / 300, 1);
  int loads = 0;
  for (size_t at = head_size_; at < whole_.size(); at += at < archive_end ? step : 1) {
    const int flipped = Expect(Flipped(at, 1 << at % 8), fmt::format("payload byte {}", at)).Loads;
    // Loads after a flip in the archive's last record are left out of the count. `Expect` has
    // still compared their numbers.
    loads += at < archive_end ? flipped : 0;
    EXPECT_EQ(Expect(whole_.substr(0, at), fmt::format("cut at byte {}", at)).Loads, 0);
  }
  // Some bits mean nothing, such as the archive's dates.
  EXPECT_LT(loads, 30);

  // Runs up to and including the full count, which shows that `CutAfterFrames` makes loadable
  // files and that the other cuts fail for the missing frames.
  for (size_t count = 0; count <= frames_.size(); ++count) {
    const Outcome outcome = Expect(CutAfterFrames(count), fmt::format("cut after {} frames", count));
    EXPECT_TRUE(outcome.IsListed);
    // The header is intact and vouched for, so it is listed each time, but a load succeeds with
    // the complete frames alone, and then with both headers.
    EXPECT_EQ(outcome.Loads, count == frames_.size() ? 2 : 0) << count;
  }
}

// Files without a comment are accepted as older ones, with no checksum to go by. Each damage here
// removes or hides the check, and the result must not be taken for such a file.
TEST_F(DamagedFile, CannotPassForAnOlderFileWhoseHeaderIsTrusted) {
  const size_t comment = whole_.rfind("PK\5\6") + 22;
  std::string zero_length = whole_;
  zero_length[comment - 2] = zero_length[comment - 1] = 0;
  // XOR with 'L' ^ 'X', which is 0x14, turns exactly the letter L into X. The last two differ from
  // what `WithoutCheck` makes: one leaves a length without a comment, the other a comment without
  // a length.
  const std::pair<std::string, std::string> damages[] = {
      {"the tag's QDL as QDX", Flipped(comment + 2, 'L' ^ 'X')},
      {"48 zero bytes appended", whole_ + std::string(48, '\0')},
      {"the comment cut off", whole_.substr(0, comment)},
      {"the comment's length zeroed", zero_length},
  };
  for (const auto& [damage, bytes] : damages) {
    EXPECT_FALSE(Expect(bytes, damage).IsListed);
    // With a header byte changed as well, which the header of an older file might have.
    for (size_t at = 0; at < head_size_; ++at) {
      std::string both = bytes;
      both[at] = static_cast<char>(both[at] ^ 1 << at % 8);
      EXPECT_FALSE(Expect(both, fmt::format("{} and header byte {}", damage, at)).IsListed);
    }
  }
}

TEST_F(DamagedFile, AnOlderFileWithoutACheckOrWithOneOfTheHeaderAloneStillLoads) {
  // "QDL header CRC-32 " has 18 characters and the padded hexadecimal number 8, which makes a
  // comment of 26.
  std::string header_only = WithoutCheck(whole_) + fmt::format("QDL header CRC-32 {:08x}", Crc32(Head()));
  // The low byte of the comment's length, at offset 20 of the final record. `WithoutCheck` has set
  // the high byte to 0, where it can stay.
  header_only[header_only.rfind("PK\5\6") + 20] = 26;
  for (const auto& [bytes, kind] : {std::pair{WithoutCheck(whole_), "no check"}, {header_only, "header check"}}) {
    const Outcome outcome = Expect(bytes, kind);
    EXPECT_TRUE(outcome.IsListed) << kind;
    EXPECT_EQ(outcome.Loads, 2) << kind;
  }
}

TEST_F(DamagedFile, NeverJoinsTheHeaderOfOneSolveToTheFramesOfAnother) {
  // The same tree with other numbers.
  CompoundTaskKey raked = TinyKey();
  raked.Task->Rake = Rake{.Amount = 0.05};
  const Solved other = Solve(raked);
  const SolutionMeta other_meta = storage_.Save(*other.Viewer, other.Key).value();
  const std::string other_head = ReadBytes(other_meta.Path).substr(0, HeadSizeOf(other_meta.Path));
  const std::vector<std::string> other_frames = FramesOf(other_meta.Path);
  // Read while both files still exist; the other one is removed next, so that `Expect` finds a
  // single solution in the folder.
  const uint32_t crc = ReadEntryCrc(*files_->Open(intact_.Path)),
                 other_crc = ReadEntryCrc(*files_->Open(other_meta.Path));
  std::filesystem::remove(other_meta.Path);

  // Without a check, their frames would be taken for ours.
  const auto unchecked = [](uint32_t) { return std::string(); };
  WriteBytes(intact_.Path, Written(Head(), other_frames, unchecked));
  const auto loaded = TryLoad(intact_, solved_);
  ASSERT_TRUE(loaded);
  // Shows that the other frames fit our tree and differ in their numbers. Were they equal, the
  // splices below could not be told from an intact file.
  EXPECT_FALSE(Numbers(*loaded) == numbers_);

  // The archive as it was, or with the check that came with the header.
  const auto check = [](std::string_view head, uint32_t frames_crc) {
    // Ignores the real checksum of the frames and vouches for the given one. The function holds a
    // view of `head`, which may be a temporary string; that works because `Written` calls it
    // within the same full expression.
    return [=](uint32_t) { return FileCheckOf(Crc32(head), frames_crc); };
  };
  // In the first two the check does not fit the header. In the last two it does, so the frames'
  // checksum is all that gives them away, and the listing has to compare it too.
  const std::pair<std::string, std::string> splices[] = {
      {"our header, their payload", Written(Head(), other_frames, check(other_head, other_crc))},
      {"their header, our payload", Written(other_head, frames_, check(Head(), crc))},
      {"our header and check, their frames", Written(Head(), other_frames, check(Head(), crc))},
      {"their header and check, our frames", Written(other_head, frames_, check(other_head, other_crc))},
  };
  for (const auto& [splice, bytes] : splices) {
    const Outcome outcome = Expect(bytes, splice);
    EXPECT_FALSE(outcome.IsListed) << splice;
    EXPECT_EQ(outcome.Loads, 0) << splice;
  }
}

TEST_F(SolutionFile, ReadsEveryFormOfAFileAndRefusesWhatDoesNotFitTheTree) {
  const Solved solved = Solve(TinyKey());
  const SolutionMeta meta = storage_.Save(*solved.Viewer, solved.Key).value();
  const Numbers expected(*TryLoad(meta, solved));
  // Opened once, before any change, and copied for each case in `load_after`, so that the changes
  // do not add up. The files are written plain, without an archive or checksums, so what accepts
  // or refuses them is the reading of the content itself.
  const OpenedFile original(meta.Path);
  const StructureTree& tree = solved.Static()->Tree();
  const auto load_after = [&](const std::function<void(OpenedFile&)>& change) {
    OpenedFile opened = original;
    change(opened);
    opened.Write(meta.Path);
    return TryLoad(meta, solved);
  };

  // Changes that must leave the numbers as they were: the order of the frames, repeated river
  // frames, another spelling of the runouts, and strategy entries for an unknown node or a river
  // node.
  const std::function<void(OpenedFile&)> harmless[] = {
      [](OpenedFile&) {},
      [](OpenedFile& p) { p.Header.set_intro("other"); },
      [](OpenedFile& p) { p.Header.mutable_created()->set_seconds(INT64_MAX); },
      [](OpenedFile& p) { std::swap(p.Frames[0], p.Frames[2]); },
      [](OpenedFile& p) { p.Frames.insert(p.Frames.begin(), 8, p.Frames[2]); },
      [](OpenedFile& p) { p.River().set_runouts("Td3h"); },
      [](OpenedFile& p) { p.Frames[0].mutable_strategycontainer()->add_entries()->set_nodeid("unknown"); },
      [&](OpenedFile& p) {
        // A node can be named by its index instead of its id. The index is looked up before the id
        // is cleared, since the lookup needs it.
        p.Values().set_nodeindex(tree.MetaByKey(p.Values().nodeid())->Index);
        p.Values().clear_nodeid();
      },
      [&](OpenedFile& p) {
        StrategyContainerStrategyDto& river = *p.Frames[0].mutable_strategycontainer()->add_entries();
        river.set_nodeindex(tree.NodesOf(Phase::River, Owner::IP)[0]);
        river.set_runouts("Td|3h");
      },
  };
  for (int index = 0; const auto& change : harmless) {
    const auto loaded = load_after(change);
    EXPECT_TRUE(loaded && Numbers(*loaded) == expected) << index;
    ++index;
  }
  // Second from the end is the river's frame. Leaving it out is allowed and gives a viewer without
  // river data.
  EXPECT_FALSE(load_after([](OpenedFile& p) { p.Frames.erase(p.Frames.end() - 2); })->GetData().RiverBackup);

  // Changes that must lead to a refusal: a header that differs from the one passed to the load, a
  // missing end, or content whose size, node, owner or runout does not fit the tree. An unknown
  // node is harmless among the strategies but not among the counterfactual values, and a node
  // given twice within one river entry is refused although a repeated river frame is not.
  const std::function<void(OpenedFile&)> refused[] = {
      [](OpenedFile& p) { p.Header.set_treesize(1); },
      [](OpenedFile& p) { p.Header.set_iduser(-1); },
      [](OpenedFile& p) { p.Header.mutable_compoundkeyjson()->append(" "); },
      [](OpenedFile& p) { p.Frames.pop_back(); },
      [](OpenedFile& p) { p.Frames = {{}}; },
      [](OpenedFile& p) { p.Frames[1].mutable_strategycontainer()->mutable_entries()->RemoveLast(); },
      [](OpenedFile& p) { p.Strategy().add_content(1); },
      [](OpenedFile& p) { p.Strategy().mutable_content()->RemoveLast(); },
      [](OpenedFile& p) { p.Values().add_content(1); },
      [](OpenedFile& p) { p.Values().set_nodeid("unknown"); },
      [](OpenedFile& p) { p.Values().set_owner(static_cast<OwnerDto>(2)); },
      [](OpenedFile& p) { p.River().set_runouts("Td"); },
      [](OpenedFile& p) { p.River().mutable_ip(0)->clear_nodeid(); },
      [](OpenedFile& p) { *p.River().add_ip() = p.River().ip(0); },
      [](OpenedFile& p) { p.River().add_strategies()->add_probabilities(1); },
  };
  for (int index = 0; const auto& change : refused) {
    EXPECT_FALSE(load_after(change)) << index;
    ++index;
  }
}

/// The members of each object in the opposite order, and blanks between them: the same key in other words.
std::string Respelled(const boost::json::value& value) {
  // Recurses into objects and arrays, while other values are serialised as they are.
  // {"a":1,"b":[2,3]} becomes { "b" : [ 2 , 3 ] , "a" : 1 }.
  if (const boost::json::object* object = value.if_object()) {
    std::vector<std::string> members;
    for (const auto& member : *object) {
      // The name is serialised as a JSON value to get its quotes and escapes.
      members.push_back(boost::json::serialize(boost::json::value(member.key())) + " : " + Respelled(member.value()));
    }
    std::ranges::reverse(members);
    return "{ " + fmt::format("{}", fmt::join(members, " , ")) + " }";
  }
  if (const boost::json::array* array = value.if_array()) {
    // Items keep their order, since in JSON the order of an array is part of its meaning, unlike
    // that of an object's members.
    std::vector<std::string> items;
    for (const boost::json::value& item : *array) items.push_back(Respelled(item));
    return "[ " + fmt::format("{}", fmt::join(items, " , ")) + " ]";
  }
  return boost::json::serialize(value);
}

/// A header of an earlier version may write its key otherwise than this one does: its file is found, opened and deleted
/// by the key all the same.
TEST_F(SolutionFile, IsFoundByItsKeyInWhateverWordsItsHeaderWritesIt) {
  const Solved solved = Solve(TinyKey());
  const SolutionMeta meta = storage_.Save(*solved.Viewer, solved.Key).value();
  OpenedFile opened(meta.Path);
  const std::string respelled = Respelled(boost::json::parse(opened.Header.compoundkeyjson()));
  // Makes sure that the wording really changed, or the lookups below would show nothing.
  ASSERT_NE(respelled, opened.Header.compoundkeyjson());
  opened.Header.set_compoundkeyjson(respelled);
  opened.Header.set_version("1.6.0");
  const std::filesystem::path earlier = folder_.Path() / "earlier.slv";
  opened.Write(earlier);
  // Leaves the respelled file as the only one that can answer for this key.
  std::filesystem::remove(meta.Path);

  const auto cache = SolverPersistenceCache::Create(storage_, backend_, clock_);
  cache->Ready().Wait();
  const Session& session = service_.SessionOf();
  const std::optional<SolutionMeta> listed = cache->TryGetMeta(solved.Key, session);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->Path, earlier);
  // The meta keeps the key as the header words it, so the match has to rest on what the key says
  // and not on its text.
  EXPECT_EQ(cache->WaitForMeta(solved.Key, session).value().CompoundKeyJson, respelled);
  EXPECT_TRUE(cache->TryRestore(solved.Key, *solved.Static()->Work(), nullptr, {}));
  EXPECT_TRUE(cache->Delete(solved.Key, session));
  EXPECT_FALSE(std::filesystem::exists(earlier));
}

TEST_F(SolutionFile, IsListedAndLoadedOnlyInAReadableVersion) {
  const Solved solved = Solve(TinyKey());
  const SolutionMeta meta = storage_.Save(*solved.Viewer, solved.Key).value();
  OpenedFile opened(meta.Path);
  // The version changes in the file alone, while `meta` keeps the one it was saved with. The load
  // thus has to judge by the file's own header. It answers null for an unreadable version; a throw
  // would fail the test.
  const auto expect_readable = [&](const std::string& version, bool readable) {
    opened.Header.set_version(version);
    opened.Write(meta.Path);
    EXPECT_EQ(storage_.ListMetas().size(), readable ? 1u : 0u) << version;
    EXPECT_EQ(storage_.Load(meta, ContextOf(), solved.Static()) != nullptr, readable) << version;
  };
  // Minor versions 6 and 7 of major version 1 are readable, written with two to four numbers. The
  // refused ones have too few or too many parts, another major or minor version, or a part that is
  // empty, negative or not a number.
  for (const char* version : {"1.6", "1.6.9", "1.7.3.1"}) expect_readable(version, true);
  for (const char* version : {"", "1", "1.5.0", "1.8.0", "2.7.0", "1.7.", "1.7.x", "1.7.-1", "1.7.0.0.0"}) {
    expect_readable(version, false);
  }
  // Half precision makes a file unreadable even in a version that is otherwise accepted.
  opened.Header.set_halfprecision(true);
  expect_readable("1.7.0", false);
}

TEST(StoredExploitability, TakesWhatIsThereAsItStands) {
  ::ExploitabilityDto dto;
  dto.set_scale(-1.5);
  dto.set_ipev(3);
  // Without content the result equals an exploitability made of zeros, despite the scale and the
  // single EV that are set.
  EXPECT_EQ(FromExploitabilityDto(dto), Exploitability(std::nullopt, 0, 0.0f));

  ExploitabilityPoint& point = *dto.mutable_content()->mutable_ip()->add_content();
  point.set_pocket("AcKd");
  point.set_delta(7);
  point.set_initialrange(0.5);
  // Content for one player alone is refused.
  EXPECT_THROW(FromExploitabilityDto(dto), PreconditionException);

  // Calling the accessor is enough to make the empty message present, so both players now have
  // content, one of them without points.
  dto.mutable_content()->mutable_oop();
  dto.set_oopev(0);
  const Exploitability read = FromExploitabilityDto(dto);
  EXPECT_EQ(read.StoredEvs(), (Pair<double>{3, 0}));
  // With a single pocket the aggregate is that pocket's own values.
  EXPECT_EQ((*read.PlayerPoints())[Owner::IP].Aggregated.Delta, 7);
  EXPECT_EQ((*read.PlayerPoints())[Owner::IP].Aggregated.Combo, 0.5);
}

/// A file that counts what is read of it, and fails once that is more than a real header's size would explain.
class CountedFile final : public IInputFile {
 public:
  explicit CountedFile(const std::filesystem::path& path) : file_(IFileSystem::System()->Open(path)) {}

  uint64_t Size() const override { return file_->Size(); }
  FileStamp Stamp() const override { return file_->Stamp(); }
  void ReadAt(uint64_t offset, std::span<char> target) const override {
    // Counts before reading, so a request that is far too large is noticed even though it is not
    // carried out. The exception is deliberately not an IOException, which a test here expects
    // from the reader itself.
    read_ += target.size();
    if (read_ > (4 << 20)) throw std::length_error("Read far more than a header");
    file_->ReadAt(offset, target);
  }

  uint64_t Read() const { return read_; }

 private:
  std::unique_ptr<IInputFile> file_;
  mutable uint64_t read_ = 0;
};

TEST(SolverFile, ReadsAHeaderOnceAndNothingOfOneLongerThanAnyWritten) {
  const TemporaryFolder folder;
  MetaDto header;
  header.set_name(std::string(1 << 20, 'n'));
  header.set_compressed(true);
  const std::filesystem::path real = folder.Path() / "real.slv";
  {
    std::string head;
    google::protobuf::io::StringOutputStream stream(&head);
    google::protobuf::util::SerializeDelimitedToZeroCopyStream(header, &stream);
    const auto file = IFileSystem::System()->Create(real);
    file->WriteAt(0, head);
    ZipWriter archive(*file, head.size());
    archive.Append(DeflatedChunk::Of(std::string(1, '\0'), DeflatedChunk::Content::Records));  // No frames.
    archive.Finish(FileCheckOf(Crc32(head), archive.Crc()));
    file->Commit();
  }
  const auto counted = std::make_shared<CountedFile>(real);
  // The allowance beyond the header is 128 KiB and the name alone has 1 MiB, so reading the header
  // a second time would exceed it.
  EXPECT_EQ(SolverFile(counted).Header().name(), header.name());
  // The archive's reader looks for its end in the last 64 KiB.
  EXPECT_LT(counted->Read(), header.ByteSizeLong() + (128 << 10));

  // Sparse, and of a length that no real header comes near.
  const std::filesystem::path large = folder.Path() / "large.slv";
  std::ofstream(large, std::ios::binary) << std::string_view("\xC0\xFF\xFF\xFF\x07", 5);  // 2^31 - 64
  // The file has 2^31 bytes, so the claimed header of 2^31 - 64 and its 5 length bytes fit inside.
  // A comparison with the file's size would let it pass; the limit on headers has to refuse it.
  std::filesystem::resize_file(large, uint64_t{2} << 30);
  const auto claimed = std::make_shared<CountedFile>(large);
  EXPECT_THROW(SolverFile{claimed}, IOException);
  // Just the length prefix, so the refusal comes before a byte of the header is fetched.
  EXPECT_EQ(claimed->Read(), 5u);
}

TEST(SolverFile, ReservesNoMoreForAHeaderThanItsLengthClaims) {
  const TemporaryFolder folder;
  // A header of 100 bytes whose name claims 40 MB, then bytes enough that the length fits the file.
  const std::filesystem::path damaged = folder.Path() / "damaged.slv";
  // 0x64 is the header's length of 100, 0x1A the name's tag, and the next four bytes the name's
  // length: 0x34 << 7, 0x09 << 14 and 0x13 << 21 add up to 40,000,000.
  std::ofstream(damaged, std::ios::binary) << std::string_view("\x64\x1A\x80\xB4\x89\x13", 6) << std::string(1000, 'n');
  // In a child whose address space has room for less than the name claims.
  const auto reads_within_limit = [&] {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    // The first number in statm is the size of the address space in pages. The limit allows 24 MiB
    // more, too little for a buffer of 40 MB.
    const rlim_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (24 << 20);
    const rlimit address_space{limit, limit};
    // If the limit cannot be set the test fails, as it would otherwise pass without having tried
    // anything.
    if (setrlimit(RLIMIT_AS, &address_space) != 0) return false;
    try {
      SolverFile{IFileSystem::System()->Open(damaged)};
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const InvalidProtocolBufferException&) {
      return true;
    }
    return false;
  };
  // The statement runs in a child process, so the limit does not affect the other tests. `_Exit`
  // ends it without running destructors, and the folder is left for the parent to remove.
  EXPECT_EXIT(std::_Exit(reads_within_limit() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The entry's size needs its long form.
TEST(ZipArchive, GoesBeyondFourGibibytes) {
  // 4,299,161,600 bytes, 4 MiB more than 32 bits can count.
  constexpr uint64_t kLarge = 4100ull << 20;
  const TemporaryFolder folder;
  const auto files = IFileSystem::System();
  // Compressed once and appended 4,100 times, which spares deflating four gibibytes and keeps the
  // file small.
  const DeflatedChunk chunk = DeflatedChunk::Of(std::string(1 << 20, 'x'), DeflatedChunk::Content::Floats);
  const auto output = files->Create(folder.Path() / "large");
  ZipWriter archive(*output, 0);
  for (uint64_t size = 0; size < kLarge; size += chunk.PlainSize) archive.Append(chunk);
  archive.Finish();
  output->Commit();

  const auto entry = OpenZipEntry(files->Open(folder.Path() / "large"), 0);
  EXPECT_GE(entry->Remaining(), kLarge);
  // Three chunks long, so the read crosses from one into the next. The spaces would show up
  // wherever it left a gap.
  std::string start(3 << 20, ' ');
  entry->Read(start);
  EXPECT_EQ(start.find_first_not_of('x'), std::string::npos);
}

/// A few bytes that claim to be many more, as those of an archive entry whose sizes are damaged.
class ShortSource final : public IByteSource {
 public:
  ShortSource(std::string bytes, uint64_t claimed) : bytes_(std::move(bytes)), claimed_(claimed) {}

  uint64_t Remaining() const override { return claimed_ - position_; }
  void Read(std::span<char> target) override {
    // `position_` never exceeds the size of `bytes_`, so the subtraction cannot wrap. The claim
    // does not matter here: what counts is the bytes really there.
    if (target.size() > bytes_.size() - position_) throw IOException("The bytes ran short");
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), target.size(), target.begin());
    position_ += target.size();
  }
  void Verify() override {}

 private:
  std::string bytes_;
  uint64_t claimed_;
  size_t position_ = 0;
};

TEST(ByteSource, TakesNoMoreMemoryForAFrameThanItsBytesFill) {
  // In a child whose address space has room for less than the frame that the length announces.
  const auto reads_within_limit = [] {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (512 << 20);
    const rlimit address_space{limit, limit};
    if (setrlimit(RLIMIT_AS, &address_space) != 0) return false;
    // The length reads as 2^31 - 1, four times the room left by the limit, and the claimed 2^40
    // bytes make it look plausible. With 1,000 real bytes the reader has to run into the
    // IOException before it has reserved the whole frame.
    ShortSource source(std::string("\xFF\xFF\xFF\xFF\x07", 5) + std::string(1000, 'x'), 1ull << 40);
    try {
      source.ReadDelimited();
    } catch (const IOException&) {
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return false;
  };
  EXPECT_EXIT(std::_Exit(reads_within_limit() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(FrameReader, HandsOutEveryFrameOfManyBatchesAndObeysACancellation) {
  const TemporaryFolder folder;
  const auto files = IFileSystem::System();
  std::ofstream file(folder.Path() / "frames", std::ios::binary);
  SolverFrameDto frame;
  for (int number = 1; number <= 10'000; ++number) {
    frame.set_name(std::to_string(number));
    google::protobuf::util::SerializeDelimitedToOstream(frame, &file);
  }
  // A zero length is the empty frame that ends the sequence. The flush is needed because the
  // stream stays open while the readers open the file by its path.
  file.put(0).flush();
  const auto open = [&] { return FrameReader(std::make_unique<FileSource>(files->Open(folder.Path() / "frames"), 0)); };
  const QdTask runner(ThreadLimit{1});

  int sum = 0;
  open().ReadAll(runner, {}, [&](const SolverFrameDto& read) { sum += ParseInteger<int>(read.name()).value_or(0); });
  // 10,000 * 10,001 / 2, so a frame lost or handed out twice would change the sum. The order of
  // the frames is not checked.
  EXPECT_EQ(sum, 50'005'000);

  const ControlTokenSource control;
  // Cancels from within the callback, when reading is already under way, so the token has to be
  // looked at between frames or batches and not just at the start.
  EXPECT_THROW(open().ReadAll(runner, control.Token(), [&](const SolverFrameDto&) { control.Cancel(); }),
               OperationCanceledException);
  WaitForAllFlows();
}

}  // namespace
}  // namespace quandrel
