#pragma once

#include <filesystem>
#include <string>

namespace quandrel {

/// What the settings take from the machine and the host process.
struct HostEnvironment {
  int ProcessorCount = 1;
  std::filesystem::path WorkingDirectory;
  std::filesystem::path ExecutableDirectory;
  std::string Home;  ///< Empty when HOME is not set.

  static HostEnvironment Current();
};

}  // namespace quandrel
