/*
 * Writes and checks the archive comment that ties a file's header to its frames.
 */
#include "engine/storage/format/header_check.h"

#include <optional>

#include <fmt/format.h>
#include <zlib.h>

#include "engine/storage/format/zip_archive.h"

namespace quandrel {
namespace {

constexpr std::string_view kHeaderTag = "QDL header CRC-32 ";
constexpr std::string_view kFramesTag = " frames CRC-32 ";
// Each 8 is the width of a checksum in hex digits, which makes 18 + 8 + 15 + 8 = 49 characters.
constexpr size_t kCheckLength = kHeaderTag.size() + 8 + kFramesTag.size() + 8;

/// All that files of the previous version say.
std::string HeaderCheckOf(uint32_t head_crc) { return fmt::format("{}{:08x}", kHeaderTag, head_crc); }

}  // namespace

// `Crc32("b", Crc32("a"))` equals `Crc32("ab")`, so a header can be summed piece by piece.
uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  return crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

std::string FileCheckOf(uint32_t head_crc, uint32_t frames_crc) {
  return fmt::format("{}{}{:08x}", HeaderCheckOf(head_crc), kFramesTag, frames_crc);
}

void VerifyFile(const IInputFile& file, uint32_t head_crc, bool is_compressed) {
  const std::optional<std::string> comment = ReadArchiveComment(file, kCheckLength);
  if (!comment) {
    if (is_compressed) throw IOException("The solution's archive does not end its file");
    return;
  }
  // The older forms are accepted first, so the entry's checksum is read only for a comment that
  // should contain it.
  if (comment->empty() || *comment == HeaderCheckOf(head_crc)) return;
  if (*comment != FileCheckOf(head_crc, ReadEntryCrc(file))) {
    throw IOException("The file's header and payload do not belong together");
  }
}

}  // namespace quandrel
