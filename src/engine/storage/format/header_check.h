#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/file_system.h"

// The frames of a file are guarded by the checksum of their archive entry, and its header by a CRC-32 of its bytes,
// length in front included, that the archive's comment carries. Readers of the entry pass over the comment, and files
// written before it have none: they are read as they stand.
namespace quandrel {

/// The archive's comment for a file whose bytes up to its payload are `head`.
std::string HeaderCheckOf(std::string_view head);

/// Raises `IOException` when the archive that ends `file` vouches for other bytes than the first `head_size`. A file
/// whose archive says nothing of them passes.
void VerifyHeader(const IInputFile& file, uint64_t head_size);

}  // namespace quandrel
