#define ZLIB_CONST

#include "engine/storage/format/zip_archive.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>

#include <boost/endian/conversion.hpp>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "utilities/preconditions.h"

namespace quandrel {
namespace {

void Require(bool is_sound) {
  if (!is_sound) throw IOException("The solution's archive is damaged");
}

}  // namespace

/// A file as minizip sees it. No exception may pass through that library, so the first failure is kept here until
/// `Check`.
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
        .zwrite_file = [](void* self, void*, const void* bytes, uLong count) { return Of(self).Write(bytes, count); },
        .ztell64_file = [](void* self, void*) -> ZPOS64_T { return Of(self).position_; },
        .zseek64_file = [](void* self, void*, ZPOS64_T offset, int origin) { return Of(self).Seek(offset, origin); },
        .zclose_file = [](void*, void*) { return 0; },
        .zerror_file = [](void* self, void*) -> int { return Of(self).failure_ != nullptr; },
        .opaque = this,
    };
  }

  void Check(bool succeeded) const {
    if (failure_) std::rethrow_exception(failure_);
    Require(succeeded);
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

  /// Minizip leaks memory after a failed write, so it is not told of one.
  uLong Write(const void* bytes, uLong count) {
    Move(const_cast<void*>(bytes), count);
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

/// In a size field: the size has more than 32 bits.
constexpr uint64_t kLongSize = 0xFFFFFFFF;

constexpr size_t kInflateInputBytes = 256 << 10;

/// The record that ends an archive: its signature, counts, sizes and offsets, then the length of the comment after it.
constexpr std::string_view kEndSignature = "PK\5\6";
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentLength = 0xFFFF;

unz_file_info64 FindEntry(const IInputFile& file) {
  ZipStream stream([&](uint64_t offset, std::span<char> bytes) { file.ReadAt(offset, bytes); }, file.Size());
  zlib_filefunc64_def functions = stream.Functions();
  const std::unique_ptr<void, int (*)(unzFile)> archive(unzOpen2_64("", &functions), unzClose);
  stream.Check(archive != nullptr);
  if (unzLocateFile(archive.get(), kArchiveFileName, /*iCaseSensitivity=*/1) != UNZ_OK) {
    Preconditions::ThrowFailure("value is null", "archive.GetEntry(ArchiveFileName)");
  }
  unz_file_info64 entry{};
  stream.Check(unzGetCurrentFileInfo64(archive.get(), &entry, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK);
  return entry;
}

/// The local header has a fixed part, which ends with the lengths of the two parts that follow it.
void SkipLocalHeader(FileSource& source) {
  unsigned char fixed[30];
  source.Read({reinterpret_cast<char*>(fixed), sizeof(fixed)});
  std::string rest(boost::endian::load_little_u16(fixed + 26) + boost::endian::load_little_u16(fixed + 28), '\0');
  source.Read(rest);
}

// Minizip 1.1 cannot read an entry beyond 4 GiB, though it writes one. So it only finds the checksum here.
class ZipEntry final : public IByteSource {
 public:
  ZipEntry(const std::shared_ptr<const IInputFile>& file, uint64_t offset) : source_(file, offset) {
    const unz_file_info64 entry = FindEntry(*file);
    Require(entry.compression_method == Z_DEFLATED);
    expected_crc_ = entry.crc;
    SkipLocalHeader(source_);
    remaining_ = source_.Remaining() * kMaxCompression;
    if (entry.uncompressed_size != kLongSize) remaining_ = std::min<uint64_t>(remaining_, entry.uncompressed_size);
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ZipEntry(const ZipEntry&) = delete;
  ~ZipEntry() override { inflateEnd(&stream_); }

  uint64_t Remaining() const override { return remaining_; }

  void Read(std::span<char> target) override { Require(Inflate(target) == target.size()); }

  void Verify() override {
    for (char rest[4096]; !has_ended_;) Inflate(rest);
    Require(crc_ == expected_crc_);
  }

 private:
  /// Fills less than `target` only at the end of the entry.
  size_t Inflate(std::span<char> target) {
    auto* const start = reinterpret_cast<Bytef*>(target.data());
    stream_.next_out = start;
    stream_.avail_out = target.size();
    while (stream_.avail_out > 0 && !has_ended_) {
      if (stream_.avail_in == 0) Refill();
      const int status = inflate(&stream_, Z_NO_FLUSH);
      has_ended_ = status == Z_STREAM_END;
      Require(has_ended_ || status == Z_OK);
    }
    const size_t count = target.size() - stream_.avail_out;
    Require(count <= remaining_);
    remaining_ -= count;
    if (count > 0) crc_ = crc32(crc_, start, count);
    return count;
  }

  void Refill() {
    input_.resize(std::min<uint64_t>(kInflateInputBytes, source_.Remaining()));
    source_.Read(input_);
    stream_.next_in = reinterpret_cast<const Bytef*>(input_.data());
    stream_.avail_in = input_.size();
  }

  FileSource source_;
  std::string input_;
  z_stream stream_{};
  bool has_ended_ = false;
  uint64_t remaining_ = 0;
  uint32_t crc_ = 0;
  uint32_t expected_crc_ = 0;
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

uint64_t ZipWriter::Finish(std::string_view comment) {
  Preconditions::IsTrue(comment.size() <= kMaxCommentLength && comment.find('\0') == std::string_view::npos,
                        "comment is a short text");
  Append({.Bytes = std::string(kDeflateEnd)});
  stream_->Check(zipCloseFileInZipRaw64(archive_.get(), plain_size_, plain_crc_) == ZIP_OK);
  const std::string terminated(comment);
  stream_->Check(zipClose(archive_.release(), comment.empty() ? nullptr : terminated.c_str()) == ZIP_OK);
  return stream_->Size();
}

namespace {

/// Where in `tail`, the end of a file, the record that ends its archive starts: the last one whose comment reaches
/// exactly to the end.
std::optional<size_t> FindEndRecord(std::string_view tail) {
  for (size_t length = 0; kEndRecordSize + length <= tail.size(); ++length) {
    const size_t at = tail.size() - kEndRecordSize - length;
    const auto* const record = reinterpret_cast<const unsigned char*>(tail.data() + at);
    if (tail.substr(at, kEndSignature.size()) == kEndSignature &&
        boost::endian::load_little_u16(record + 20) == length) {
      return at;
    }
  }
  return std::nullopt;
}

std::string ReadTail(const IInputFile& file, size_t max_comment_length) {
  const uint64_t size = file.Size();
  std::string tail(std::min<uint64_t>(size, kEndRecordSize + std::min(max_comment_length, kMaxCommentLength)), '\0');
  file.ReadAt(size - tail.size(), tail);
  return tail;
}

/// The checksum of the archive's one entry, read straight from its central directory where that has the plain form
/// that every archive of less than 4 GiB has; none otherwise.
std::optional<uint32_t> ReadPlainEntryCrc(const IInputFile& file) {
  constexpr size_t kCentralHeaderSize = 46;
  constexpr uint32_t kCentralSignature = 0x02014b50;
  constexpr size_t kLongestCommentLooked = 1 << 10;  // Far more than the check that this program writes.
  const std::string tail = ReadTail(file, kLongestCommentLooked);
  const std::optional<size_t> end = FindEndRecord(tail);
  if (!end) return std::nullopt;
  const auto* const record = reinterpret_cast<const unsigned char*>(tail.data() + *end);
  const uint16_t entries = boost::endian::load_little_u16(record + 10);
  const uint32_t directory_size = boost::endian::load_little_u32(record + 12);
  const uint32_t directory_offset = boost::endian::load_little_u32(record + 16);
  const std::string_view name = kArchiveFileName;
  if (entries != 1 || directory_offset == kLongSize || directory_size != kCentralHeaderSize + name.size() ||
      uint64_t{directory_offset} + directory_size > file.Size()) {
    return std::nullopt;
  }
  std::string directory(directory_size, '\0');
  file.ReadAt(directory_offset, directory);
  const auto* const header = reinterpret_cast<const unsigned char*>(directory.data());
  if (boost::endian::load_little_u32(header) != kCentralSignature ||
      boost::endian::load_little_u16(header + 28) != name.size() || boost::endian::load_little_u16(header + 30) != 0 ||
      boost::endian::load_little_u16(header + 32) != 0 || directory.substr(kCentralHeaderSize) != name) {
    return std::nullopt;
  }
  return boost::endian::load_little_u32(header + 16);
}

}  // namespace

std::optional<std::string> ReadArchiveComment(const IInputFile& file, size_t max_length) {
  const std::string tail = ReadTail(file, max_length);
  const std::optional<size_t> end = FindEndRecord(tail);
  return end ? std::optional(tail.substr(*end + kEndRecordSize)) : std::nullopt;
}

uint32_t ReadEntryCrc(const IInputFile& file) {
  // Minizip reads the end of a file a kilobyte at a time: a listing of many files would spend most of its time there.
  if (const std::optional<uint32_t> crc = ReadPlainEntryCrc(file)) return *crc;
  return static_cast<uint32_t>(FindEntry(file).crc);
}

std::unique_ptr<IByteSource> OpenZipEntry(const std::shared_ptr<const IInputFile>& file, uint64_t offset) {
  return std::make_unique<ZipEntry>(file, offset);
}

}  // namespace quandrel
