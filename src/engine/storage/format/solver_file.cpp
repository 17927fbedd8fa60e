#include "engine/storage/format/solver_file.h"

#include <algorithm>
#include <utility>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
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
    batch.resize(std::min(kWrittenFramesPerThread * runner.Concurrency(), frames.Count() - first));
    runner.ForkJoin(batch.size(), [&](size_t index) {
      Arena arena;
      SolverFrameDto& frame = *Arena::CreateMessage<SolverFrameDto>(&arena);
      frames.Fill(first + index, frame);
      batch[index] = Encode(frame);
    });
    for (const DeflatedChunk& chunk : batch) archive.Append(chunk);
  }
  archive.Append(Encode(SolverFrameDto()));
}

}  // namespace

uint64_t WriteSolverEntry(const MetaDto& header, const CfrViewer::Data& solution, IOutputFile& file) {
  const std::string head = ToDelimited(header);
  if (header.ByteSizeLong() > kMaxHeaderBytes) throw IOException("The solution's header is too long to be read again");
  file.WriteAt(0, head);
  ZipWriter archive(file, head.size());
  WriteFrames(SolutionFrames(solution), *solution.Static->Work()->Runner(), archive);
  return archive.Finish(FileCheckOf(Crc32(head), archive.Crc()));
}

uint64_t HeaderReadCost(std::shared_ptr<const IInputFile> file) {
  try {
    FileSource source(std::move(file), 0);
    const uint64_t length = ReadVarint32(source);
    return length <= std::min(kMaxHeaderBytes, source.Remaining()) ? length : 0;
  } catch (const IOException&) {
    return 0;
  }
}

SolverFile::SolverFile(std::shared_ptr<const IInputFile> file) : file_(std::move(file)) {
  FileSource source(file_, 0);
  const std::string header = source.ReadDelimited(kMaxHeaderBytes);
  payload_offset_ = source.Offset();
  std::string length_in_front(payload_offset_ - header.size(), '\0');
  file_->ReadAt(0, length_in_front);
  ParseMessage(header, header_, "The file");
  VerifyFile(*file_, Crc32(header, Crc32(length_in_front)), header_.compressed());
}

std::unique_ptr<IByteSource> SolverFile::OpenPayload() const {
  return header_.compressed() ? OpenZipEntry(file_, payload_offset_)
                              : std::make_unique<FileSource>(file_, payload_offset_);
}

FrameReader::FrameReader(std::unique_ptr<IByteSource> payload) : payload_(std::move(payload)), next_(StartBatch()) {}

void FrameReader::ReadAll(const QdTask& runner, const ControlToken& control,
                          FunctionRef<void(const SolverFrameDto&)> apply) {
  for (bool is_last = false; !is_last;) {
    control.WaitWhilePaused();
    const Completion<Batch> current = next_;
    const Batch& batch = current.WithCancellation(control.StopToken());
    is_last = batch.IsLast;
    if (!is_last) next_ = StartBatch();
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
  return StartFlow([payload = payload_] {
    Batch batch;
    for (size_t bytes = 0; bytes < kReadBatchBytes && batch.Frames.size() < kReadBatchFrames && !batch.IsLast;) {
      const std::string& frame = batch.Frames.emplace_back(payload->ReadDelimited());
      bytes += frame.size();
      batch.IsLast = frame.empty();
    }
    if (batch.IsLast) payload->Verify();
    return batch;
  });
}

}  // namespace quandrel
