#pragma once

#include <sys/resource.h>

namespace quandrel::bench {

/// Seconds of CPU that this process has used, user and system, on all its threads.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace quandrel::bench
