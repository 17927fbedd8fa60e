#pragma once

#include <filesystem>
#include <string>

namespace quandrel::host {

/// The file's text without a byte-order mark. Raises, naming the file, unless it can be read and is UTF-8.
std::string ReadTextFile(const std::filesystem::path& path);

/// Where this program lies.
std::filesystem::path ProgramFolder();

}  // namespace quandrel::host
