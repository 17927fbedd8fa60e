#include "engine/storage/format/header_check.h"

#include <optional>

#include <fmt/format.h>
#include <zlib.h>

#include "engine/storage/format/zip_archive.h"

namespace quandrel {
namespace {

constexpr std::string_view kTag = "QDL header CRC-32 ";
constexpr size_t kCheckLength = kTag.size() + 8;

uint32_t CrcOf(std::string_view bytes) {
  return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

}  // namespace

std::string HeaderCheckOf(std::string_view head) { return fmt::format("{}{:08x}", kTag, CrcOf(head)); }

void VerifyHeader(const IInputFile& file, uint64_t head_size) {
  const std::optional<std::string> comment = ReadArchiveComment(file, kCheckLength);
  if (!comment || !comment->starts_with(kTag)) return;
  std::string head(head_size, '\0');
  file.ReadAt(0, head);
  if (*comment != HeaderCheckOf(head)) throw IOException("The file's header is damaged");
}

}  // namespace quandrel
