#pragma once

#include <filesystem>
#include <string>

namespace quandrel::host {

/// The file's text without a byte-order mark. Raises, naming the file, unless it can be read and is UTF-8.
std::string ReadTextFile(const std::filesystem::path& path);

/// Where this program lies.
std::filesystem::path ProgramFolder();

/// The most memory that this process has held at once, in bytes; the library's solves count, since they run in it.
/// NaN where the system does not tell.
double PeakMemory();

}  // namespace quandrel::host
