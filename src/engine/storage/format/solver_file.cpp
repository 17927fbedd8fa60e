/*
 * Writes a solution as a length-prefixed header followed by an archive of frames, and reads such a
 * file back. For writing, the runner fills and compresses a batch of frames, which the calling
 * flow then appends in index order. For reading, `SolverFile` parses and checks the header,
 * `OpenPayload` gives the bytes behind it, and `FrameReader` fetches one batch while the one
 * before is parsed and applied. Both directions compute the same checksum over the header and its
 * length prefix.
 */
#include "engine/storage/format/solver_file.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/delimited_message_util.h>

#include "engine/storage/format/header_check.h"
#include "engine/storage/format/solution_frames.h"
#include "engine/storage/format/zip_archive.h"
#include "remote/binary_reply.h"
#include "utilities/concurrency/flow.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

using google::protobuf::Arena;

/// Enough that few threads idle at the end of a batch.
constexpr size_t kWrittenFramesPerThread = 4;

// Whichever limit is reached first ends a batch. Both are tested before a frame is read, so the
// last frame may take a batch past 16 MiB.
constexpr size_t kReadBatchBytes = 16 << 20;
constexpr size_t kReadBatchFrames = 4096;

std::string ToDelimited(const google::protobuf::MessageLite& message) {
  std::string bytes;
  google::protobuf::io::StringOutputStream stream(&bytes);
  if (!google::protobuf::util::SerializeDelimitedToZeroCopyStream(message, &stream)) {
    throw IOException("Could not encode a " + message.GetTypeName());
  }
  return bytes;
}

DeflatedChunk Encode(const SolverFrameDto& frame) {
  using enum DeflatedChunk::Content;
  return DeflatedChunk::Of(ToDelimited(frame), frame.has_riverrunoutsbackup() ? Records : Floats);
}

void WriteFrames(const SolutionFrames& frames, const QdTask& runner, ZipWriter& archive) {
  std::vector<DeflatedChunk> batch;
  for (size_t first = 0; first < frames.Count(); first += batch.size()) {
    // With a concurrency of 8 a batch has 32 frames, so 70 frames go out as 32, 32 and 6.
    batch.resize(std::min(kWrittenFramesPerThread * runner.Concurrency(), frames.Count() - first));
    runner.ForkJoin(batch.size(), [&](size_t index) {
      Arena arena;
      SolverFrameDto& frame = *Arena::CreateMessage<SolverFrameDto>(&arena);
      frames.Fill(first + index, frame);
      // Each call has a slot of its own, so no lock is needed and the order holds whichever frame
      // is done first. Only the compressed bytes outlive the arena.
      batch[index] = Encode(frame);
    });
    for (const DeflatedChunk& chunk : batch) archive.Append(chunk);
  }
  // The empty frame encodes to a single zero byte, its length, which marks the end for
  // `StartBatch`.
  archive.Append(Encode(SolverFrameDto()));
}

/// Hands a header to protobuf a block at a time, adding each to the check, so that a damaged header is refused at its
/// first bad bytes and no copy of a whole header is held.
class HeaderBytes final : public google::protobuf::io::CopyingInputStream {
 public:
  HeaderBytes(FileSource& source, uint64_t length, uint32_t crc)
      : source_(source), length_(length), left_(length), crc_(crc) {}

  uint32_t Crc() const { return crc_; }

  /// Raises `InvalidProtocolBufferException` for bytes that are no header, and `IOException` for those that cannot
  /// be read. Protobuf is told the length, so that a field claiming more bytes than the header has reserves no room.
  void Parse(MetaDto& header) {
    constexpr int kBlock = 64 << 10;
    google::protobuf::io::CopyingInputStreamAdaptor stream(this, kBlock);
    const google::protobuf::LogSilencer silencer;  // Protobuf would report bad UTF-8 on the host's stderr.
    const bool parsed = header.ParseFromBoundedZeroCopyStream(&stream, static_cast<int>(length_));
    // Comes first because a failed read also makes the parse fail, and would otherwise be reported
    // as an invalid header.
    if (failure_) std::rethrow_exception(failure_);
    if (!parsed || left_ > 0) throw InvalidProtocolBufferException("The file holds no valid " + header.GetTypeName());
  }

  // Gives 0 once the header is used up, which protobuf takes as the end. It never reads beyond the
  // header, so the source is left at the payload's first byte.
  int Read(void* buffer, int size) override {
    const auto step = static_cast<size_t>(std::min<uint64_t>(size, left_));
    try {
      const std::span bytes(static_cast<char*>(buffer), step);
      source_.Read(bytes);
      crc_ = Crc32(std::string_view(bytes.data(), bytes.size()), crc_);
    } catch (...) {
      failure_ = std::current_exception();  // Not through protobuf's frames.
      return -1;
    }
    left_ -= step;
    return static_cast<int>(step);
  }

 private:
  FileSource& source_;
  uint64_t length_;  // At most the longest header written.
  uint64_t left_;
  uint32_t crc_;
  std::exception_ptr failure_;
};

}  // namespace

uint64_t WriteSolverEntry(const MetaDto& header, const CfrViewer::Data& solution, IOutputFile& file) {
  const std::string head = ToDelimited(header);
  // Checked before the first write, so a refused header leaves the file untouched.
  if (header.ByteSizeLong() > kMaxHeaderBytes) throw IOException("The solution's header is too long to be read again");
  file.WriteAt(0, head);
  ZipWriter archive(file, head.size());
  WriteFrames(SolutionFrames(solution), *solution.Static->Work()->Runner(), archive);
  // The check needs the archive's checksum, known only after the last frame, so it goes into the
  // archive's comment and not into the header.
  return archive.Finish(FileCheckOf(Crc32(head), archive.Crc()));
}

SolverFile::SolverFile(std::shared_ptr<const IInputFile> file) : file_(std::move(file)) {
  FileSource source(file_, 0);
  const uint64_t length = ReadVarint32(source);
  if (length > source.Remaining()) throw IOException("The file's header is longer than the rest of the file");
  // This limit also keeps the length within the `int` that `Parse` casts it to.
  if (length > kMaxHeaderBytes)
    throw IOException(fmt::format("A header of {} bytes is longer than any written", length));
  // The offset is now the size of the length prefix, 2 bytes for a header of 300. Those bytes are
  // read again because the checksum starts with them.
  std::string length_in_front(source.Offset(), '\0');
  file_->ReadAt(0, length_in_front);
  HeaderBytes bytes(source, length, Crc32(length_in_front));
  bytes.Parse(*header_);
  payload_offset_ = source.Offset();
  // Has to follow the parse, which yields both the full checksum and the compression flag.
  VerifyFile(*file_, bytes.Crc(), header_->compressed());
}

std::unique_ptr<IByteSource> SolverFile::OpenPayload() const {
  return header_->compressed() ? OpenZipEntry(file_, payload_offset_)
                               : std::make_unique<FileSource>(file_, payload_offset_);
}

// `StartBatch` copies `payload_`, so that member must stay declared before `next_`.
FrameReader::FrameReader(std::unique_ptr<IByteSource> payload) : payload_(std::move(payload)), next_(StartBatch()) {}

void FrameReader::ReadAll(const QdTask& runner, const ControlToken& control,
                          FunctionRef<void(const SolverFrameDto&)> apply) {
  for (bool is_last = false; !is_last;) {
    control.WaitWhilePaused();
    const Completion<Batch> current = next_;
    const Batch& batch = current.WithCancellation(control.StopToken());
    is_last = batch.IsLast;
    // Started only once the batch before has arrived, so no two flows read the payload at the same
    // time.
    if (!is_last) next_ = StartBatch();
    // The last batch still contains the empty end frame, so `apply` must accept a message with no
    // field set.
    runner.ForkJoin(batch.Frames.size(), [&](size_t index) {
      control.ThrowIfCancellationRequested();
      Arena arena;
      SolverFrameDto& frame = *Arena::CreateMessage<SolverFrameDto>(&arena);
      ParseMessage(batch.Frames[index], frame, "The file");
      apply(frame);
    });
  }
}

Completion<FrameReader::Batch> FrameReader::StartBatch() const {
  // Captures the payload and not `this`, so a read still under way does not depend on the reader's
  // lifetime.
  return StartFlow([payload = payload_] {
    Batch batch;
    for (size_t bytes = 0; bytes < kReadBatchBytes && batch.Frames.size() < kReadBatchFrames && !batch.IsLast;) {
      const std::string& frame = batch.Frames.emplace_back(payload->ReadDelimited());
      bytes += frame.size();
      batch.IsLast = frame.empty();
    }
    // A failure here surfaces in place of the last batch, when earlier batches have already been
    // applied.
    if (batch.IsLast) payload->Verify();
    return batch;
  });
}

}  // namespace quandrel
