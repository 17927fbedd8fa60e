#include "engine/storage/format/byte_source.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace quandrel {
namespace {

/// Far more than a frame has.
constexpr size_t kReadStep = 16 << 20;

}  // namespace

uint64_t ReadVarint32(IByteSource& source) {
  uint64_t value = 0;
  for (int shift = 0; shift < 32; shift += 7) {
    char byte = 0;
    source.Read({&byte, 1});
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  throw IOException("A length in the file is malformed");
}

std::string IByteSource::ReadDelimited(uint64_t max_length) {
  const uint64_t length = ReadVarint32(*this);
  if (length > Remaining()) throw IOException("A message is longer than the rest of the file");
  if (length > std::min<uint64_t>(max_length, std::numeric_limits<int>::max())) {
    throw IOException(fmt::format("A message of {} bytes is longer than any written", length));
  }
  // A damaged length is found out when the bytes run short, so the buffer grows only with those that are there.
  std::string bytes;
  for (size_t done = 0; done < length;) {
    const size_t step = std::min<uint64_t>(length - done, kReadStep);
    bytes.resize(done + step);
    Read(std::span(bytes).subspan(done));
    done += step;
  }
  return bytes;
}

void FileSource::Read(std::span<char> target) {
  file_->ReadAt(offset_, target);
  offset_ += target.size();
}

}  // namespace quandrel
