#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/format/byte_source.h"

// The payload of a solution file: a ZIP archive of one entry, whose offsets count from the start of the file.
namespace quandrel {

inline constexpr char kArchiveFileName[] = "solver.bin";

/// A stretch of the entry, compressed on its own. Chunks join into one deflate stream, so they can be made in parallel.
struct DeflatedChunk {
  enum class Content {
    Floats,   ///< Nothing repeats but single bytes, so it is not worth looking.
    Records,  ///< The same names come again and again.
  };

  static DeflatedChunk Of(std::string_view plain, Content content);

  std::string Bytes;
  uint32_t PlainCrc = 0;
  uint64_t PlainSize = 0;
};

class ZipStream;

/// Writes an archive of any size. It is whole only after `Finish`.
class ZipWriter {
 public:
  ZipWriter(IOutputFile& file, uint64_t offset);
  ~ZipWriter();

  void Append(const DeflatedChunk& chunk);

  /// Of the entry's bytes so far.
  uint32_t Crc() const { return plain_crc_; }

  /// Gives the offset at which the archive ends. The comment is the archive's own, which readers of the entry pass
  /// over.
  uint64_t Finish(std::string_view comment = {});

 private:
  std::unique_ptr<ZipStream> stream_;
  std::unique_ptr<void, void (*)(void*)> archive_;
  uint32_t plain_crc_ = 0;
  uint64_t plain_size_ = 0;
};

/// The entry of the archive that runs from `offset` to the end of the file. Raises `PreconditionException` for an
/// archive that lacks it.
std::unique_ptr<IByteSource> OpenZipEntry(const std::shared_ptr<const IInputFile>& file, uint64_t offset);

/// The comment of the archive that ends the file, if it has at most `max_length` bytes. None where the file does not
/// end in the end record of an archive and its comment: it has no archive, or bytes were cut off or added.
std::optional<std::string> ReadArchiveComment(const IInputFile& file, size_t max_length);

/// The checksum of the entry's content that the archive's directory gives. Raises like `OpenZipEntry`.
uint32_t ReadEntryCrc(const IInputFile& file);

}  // namespace quandrel
