#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/file_system.h"

// The frames of a file are guarded by the checksum of their archive entry. The archive's comment ties the header to
// them: it gives a CRC-32 of the bytes before the payload (the header and its length in front) and the entry's
// checksum, so that neither can be exchanged for another file's. Readers of the entry pass over the comment.
//
// Older files are read as they stand: those from before the comment have an archive without one, and those from before
// it gave the entry's checksum vouch for the header alone. Like every archive written, theirs ends the file, so no
// damage to a file's last bytes makes it pass for one of them.
namespace quandrel {

/// `crc` continued over `bytes`.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

/// The archive's comment for a file whose bytes before the payload have the CRC-32 `head_crc`, and whose archive entry
/// has the checksum `frames_crc`.
std::string FileCheckOf(uint32_t head_crc, uint32_t frames_crc);

/// Raises `IOException` unless `file`, whose bytes before the payload have the CRC-32 `head_crc`, ends as a whole file
/// does. Where the header says that the payload is an archive, the archive ends the file, and its comment vouches for
/// those bytes and for the entry's checksum, or is that of an older file.
void VerifyFile(const IInputFile& file, uint32_t head_crc, bool is_compressed);

}  // namespace quandrel
