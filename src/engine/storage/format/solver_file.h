#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Proto/Domain.pb.h"
#include "engine/activity/cfr_viewer.h"
#include "engine/storage/format/byte_source.h"
#include "utilities/concurrency/completion.h"
#include "utilities/function_ref.h"

// A ".slv" file is a `MetaDto` and then any number of `SolverFrameDto`, each after its length as a varint. An empty
// frame ends them. If the header says so, the frames lie in a ZIP archive.
//
// The calling flow moves the bytes, and the solve's scheduler does the rest, a batch of frames at a time.
namespace quandrel {

/// Writes the whole file, with the frames in an archive, and gives its size. Raises `IOException` for a header longer
/// than a reader takes.
uint64_t WriteSolverEntry(const MetaDto& header, const CfrViewer::Data& solution, IOutputFile& file);

/// Far more than any header takes, locks of many nodes in its key included, so that a damaged length is refused before
/// the bytes that it claims are read.
inline constexpr uint64_t kMaxHeaderBytes = 64 << 20;

/// A file that has been read up to the end of its header.
class SolverFile {
 public:
  /// Raises `IOException` for a header that is longer than any written, and for one that its file's check finds
  /// damaged or another file's.
  explicit SolverFile(std::shared_ptr<const IInputFile> file);

  const MetaDto& Header() const { return *header_; }
  uint64_t Size() const { return file_->Size(); }

  /// From its first frame on.
  std::unique_ptr<IByteSource> OpenPayload() const;

 private:
  std::shared_ptr<const IInputFile> file_;
  /// A header holds a message for each pocket of each range: one arena allocates them all at once.
  std::unique_ptr<google::protobuf::Arena> arena_ = std::make_unique<google::protobuf::Arena>();
  MetaDto* header_ = google::protobuf::Arena::CreateMessage<MetaDto>(arena_.get());
  uint64_t payload_offset_ = 0;
};

/// Reads frames a batch ahead of their use. It starts when it is created, so make it before other slow work.
class FrameReader {
 public:
  explicit FrameReader(std::unique_ptr<IByteSource> payload);

  /// Hands out every frame, many at once. The checksum comes last, so trust none of them unless this returns.
  void ReadAll(const QdTask& runner, const ControlToken& control, FunctionRef<void(const SolverFrameDto&)> apply);

 private:
  struct Batch {
    std::vector<std::string> Frames;
    bool IsLast = false;
  };

  Completion<Batch> StartBatch() const;

  std::shared_ptr<IByteSource> payload_;
  Completion<Batch> next_;
};

}  // namespace quandrel
