#include "domain/settings/host_environment.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace quandrel {

HostEnvironment HostEnvironment::Current() {
  const char* home = std::getenv("HOME");
  std::error_code ignored;  // The files that are looked for in these folders are optional.
  return {.ProcessorCount = std::max(1, static_cast<int>(std::thread::hardware_concurrency())),
          .WorkingDirectory = std::filesystem::current_path(ignored),
          .ExecutableDirectory = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path(),
          .Home = home ? home : ""};
}

}  // namespace quandrel
