/*
 * Reads text files, and what Linux tells of this process under /proc.
 */
#include "host/files.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

#include <utf8.h>

namespace quandrel::host {

std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  // A directory may open without an error, so it is tested separately and reported as `EISDIR`,
  // there being no `errno` of a failed open to use.
  if (!file || is_directory(path)) {
    throw std::system_error(file ? EISDIR : errno, std::generic_category(), "Cannot read " + path.string());
  }
  std::string text(std::istreambuf_iterator<char>(file), {});
  if (!utf8::is_valid(text)) throw std::runtime_error(path.string() + " is not UTF-8 text");
  return utf8::starts_with_bom(text) ? text.substr(std::size(utf8::bom)) : text;
}

std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

double PeakMemory() {
  constexpr std::string_view kPeak = "VmHWM:";
  constexpr double kBytesPerKilobyte = 1024;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // `stod` skips the blanks and stops before the unit, so "VmHWM:  2048 kB" gives 2048 * 1024 =
    // 2097152 bytes.
    if (line.starts_with(kPeak)) return kBytesPerKilobyte * std::stod(line.substr(kPeak.size()));
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace quandrel::host
