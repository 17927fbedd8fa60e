#include "domain/settings/host_environment.h"

#include <cstdlib>
#include <system_error>

#include "utilities/concurrency/scheduler.h"

namespace quandrel {

HostEnvironment HostEnvironment::Current() {
  const char* home = std::getenv("HOME");
  std::error_code ignored;  // The files that are looked for in these folders are optional.
  return {.ProcessorCount = quandrel::ProcessorCount(),
          .WorkingDirectory = std::filesystem::current_path(ignored),
          .ExecutableDirectory = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path(),
          .Home = home ? home : ""};
}

}  // namespace quandrel
