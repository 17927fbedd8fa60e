#define ZLIB_CONST

#include "engine/storage/format/zip_archive.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "utilities/preconditions.h"

namespace quandrel {

/// A file as minizip sees it. No exception may pass through that library, and it overlooks some failed writes, so the
/// first failure is kept here until `Check`.
class ZipStream {
 public:
  /// Reads or writes all of `bytes`.
  using Transfer = std::function<void(uint64_t offset, std::span<char> bytes)>;

  ZipStream(Transfer transfer, uint64_t size) : transfer_(std::move(transfer)), size_(size) {}

  uint64_t Size() const { return size_; }

  zlib_filefunc64_def Functions() {
    return {
        .zopen64_file = [](void* self, const void*, int) { return self; },
        .zread_file = [](void* self, void*, void* bytes, uLong count) { return Of(self).Move(bytes, count); },
        .zwrite_file = [](void* self, void*, const void* bytes,
                          uLong count) { return Of(self).Move(const_cast<void*>(bytes), count); },
        .ztell64_file = [](void* self, void*) -> ZPOS64_T { return Of(self).position_; },
        .zseek64_file = [](void* self, void*, ZPOS64_T offset, int origin) { return Of(self).Seek(offset, origin); },
        .zclose_file = [](void*, void*) { return 0; },
        .zerror_file = [](void* self, void*) -> int { return Of(self).failure_ != nullptr; },
        .opaque = this,
    };
  }

  void Check(bool succeeded) const {
    if (failure_) std::rethrow_exception(failure_);
    if (!succeeded) throw IOException("The solution's archive is damaged");
  }

 private:
  static ZipStream& Of(void* self) { return *static_cast<ZipStream*>(self); }

  uLong Move(void* bytes, uLong count) {
    if (failure_) return 0;
    try {
      transfer_(position_, {static_cast<char*>(bytes), count});
    } catch (...) {
      failure_ = std::current_exception();
      return 0;
    }
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
  }

  long Seek(uint64_t offset, int origin) {
    position_ = offset + (origin == ZLIB_FILEFUNC_SEEK_CUR ? position_ : origin == ZLIB_FILEFUNC_SEEK_END ? size_ : 0);
    return 0;
  }

  Transfer transfer_;
  uint64_t size_;
  uint64_t position_ = 0;
  std::exception_ptr failure_;
};

namespace {

/// Deflate cannot shrink anything by more than this factor.
constexpr uint64_t kMaxCompression = 1032;

/// An empty block that is marked as the last.
constexpr std::string_view kDeflateEnd("\x03\x00", 2);

class ZipEntry final : public IByteSource {
 public:
  explicit ZipEntry(const std::shared_ptr<const IInputFile>& file)
      : stream_([file](uint64_t offset, std::span<char> bytes) { file->ReadAt(offset, bytes); }, file->Size()) {
    zlib_filefunc64_def functions = stream_.Functions();
    archive_.reset(unzOpen2_64("", &functions));
    stream_.Check(archive_ != nullptr);
    if (unzLocateFile(archive_.get(), kArchiveFileName, /*iCaseSensitivity=*/1) != UNZ_OK) {
      Preconditions::ThrowFailure("value is null", "archive.GetEntry(ArchiveFileName)");
    }
    unz_file_info64 entry{};
    stream_.Check(unzGetCurrentFileInfo64(archive_.get(), &entry, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK);
    stream_.Check(entry.compression_method == Z_DEFLATED || entry.compression_method == Z_NO_COMPRESSION);
    stream_.Check(entry.uncompressed_size / kMaxCompression <= file->Size());
    stream_.Check(unzOpenCurrentFile(archive_.get()) == UNZ_OK);
    remaining_ = entry.uncompressed_size;
  }

  uint64_t Remaining() const override { return remaining_; }

  void Read(std::span<char> target) override {
    stream_.Check(unzReadCurrentFile(archive_.get(), target.data(), target.size()) == std::ssize(target));
    remaining_ -= target.size();
  }

  // The checksum is compared only when the whole entry has been read.
  void Verify() override {
    for (char rest[4096]; remaining_ > 0;) Read({rest, std::min<uint64_t>(remaining_, sizeof(rest))});
    stream_.Check(unzCloseCurrentFile(archive_.get()) == UNZ_OK);
  }

 private:
  ZipStream stream_;
  std::unique_ptr<void, int (*)(unzFile)> archive_{nullptr, unzClose};
  uint64_t remaining_ = 0;
};

}  // namespace

DeflatedChunk DeflatedChunk::Of(std::string_view plain, Content content) {
  z_stream stream{};
  const int strategy = content == Content::Floats ? Z_RLE : Z_DEFAULT_STRATEGY;
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, strategy) != Z_OK) {
    throw std::bad_alloc();
  }
  const std::unique_ptr<z_stream, int (*)(z_stream*)> release(&stream, deflateEnd);

  // The flush ends the chunk on a whole byte without ending the stream. Its marker is not part of the bound.
  const size_t capacity = deflateBound(&stream, plain.size()) + 16;
  const auto output = std::make_unique_for_overwrite<char[]>(capacity);
  stream.next_in = reinterpret_cast<const Bytef*>(plain.data());
  stream.avail_in = plain.size();
  stream.next_out = reinterpret_cast<Bytef*>(output.get());
  stream.avail_out = capacity;
  const uint32_t crc = crc32(0, stream.next_in, stream.avail_in);
  if (deflate(&stream, Z_SYNC_FLUSH) != Z_OK || stream.avail_out == 0) throw IOException("Could not compress a frame");
  return {std::string(output.get(), stream.total_out), crc, plain.size()};
}

ZipWriter::ZipWriter(IOutputFile& file, uint64_t offset)
    : stream_(std::make_unique<ZipStream>(
          [&file](uint64_t at, std::span<char> bytes) {
            file.WriteAt(at, std::string_view(bytes.data(), bytes.size()));
          },
          offset)),
      archive_(nullptr, [](void* archive) { zipClose(archive, nullptr); }) {
  zlib_filefunc64_def functions = stream_->Functions();
  archive_.reset(zipOpen2_64("", APPEND_STATUS_CREATEAFTER, nullptr, &functions));
  stream_->Check(archive_ != nullptr);
  const zip_fileinfo entry{.tmz_date = {.tm_mday = 1, .tm_year = 1980}};
  stream_->Check(zipOpenNewFileInZip2_64(archive_.get(), kArchiveFileName, &entry, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, Z_BEST_SPEED, /*raw=*/1, /*zip64=*/1) == ZIP_OK);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::Append(const DeflatedChunk& chunk) {
  stream_->Check(zipWriteInFileInZip(archive_.get(), chunk.Bytes.data(), chunk.Bytes.size()) == ZIP_OK);
  plain_crc_ = crc32_combine(plain_crc_, chunk.PlainCrc, chunk.PlainSize);
  plain_size_ += chunk.PlainSize;
}

uint64_t ZipWriter::Finish() {
  Append({.Bytes = std::string(kDeflateEnd)});
  stream_->Check(zipCloseFileInZipRaw64(archive_.get(), plain_size_, plain_crc_) == ZIP_OK);
  stream_->Check(zipClose(archive_.release(), nullptr) == ZIP_OK);
  return stream_->Size();
}

std::unique_ptr<IByteSource> OpenZipEntry(std::shared_ptr<const IInputFile> file) {
  return std::make_unique<ZipEntry>(file);
}

}  // namespace quandrel
