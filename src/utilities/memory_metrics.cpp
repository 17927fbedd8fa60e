/*
 * Builds memory snapshots from the text of /proc files or, as an estimate, from the physical page
 * count. Reading the system is kept apart from the arithmetic: `FromMemInfo` and `FromTotal` work
 * only on their arguments. The variants that report the allocator's reserve add it last, through
 * `WithReserve`.
 */
#include "utilities/memory_metrics.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "utilities/failure.h"
#include "utilities/text/formatting.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

/// Empty when the file cannot be read.
std::string ReadProcFile(const char* path) {
  std::ifstream file(path);
  std::string text;
  // A text without a NUL character is read whole, line breaks included, because the delimiter
  // never occurs.
  std::getline(file, text, '\0');
  return text;
}

/// The bytes of a line such as "MemTotal:   16309624 kB".
std::optional<uint64_t> FindAmount(std::string_view text, std::string_view label) {
  constexpr std::string_view kUnit = "kB";
  for (std::string_view line : Split(text, "\n")) {
    if (!line.starts_with(label) || !line.ends_with(kUnit)) continue;
    line.remove_prefix(label.size());
    line.remove_suffix(kUnit.size());
    // A number that does not parse lets the search go on to later lines. "2048" yields 2048 * 1024
    // = 2097152 bytes.
    if (const auto kibibytes = ParseInteger<uint64_t>(line)) return *kibibytes * 1024;
  }
  return std::nullopt;
}

// An unreadable file or missing line counts as zero bytes rather than a failure.
uint64_t ResidentBytes() { return FindAmount(ReadProcFile("/proc/self/status"), "VmRSS:").value_or(0); }

// Stops at zero, where a plain unsigned subtraction would wrap round to a huge amount.
uint64_t Excess(uint64_t amount, uint64_t over) { return amount - std::min(amount, over); }

MemoryMetrics WithReserve(MemoryMetrics metrics) {
  metrics.Reserve = mallinfo2().fordblks;
  return metrics;
}

}  // namespace

MemoryMetrics MemoryMetrics::Get() { return WithReserve(GetWithoutReserve()); }

MemoryMetrics MemoryMetrics::GetWithoutReserve() { return FromMemInfo(ReadProcFile("/proc/meminfo"), ResidentBytes()); }

MemoryMetrics MemoryMetrics::GetDefault() {
  return WithReserve(FromTotal(sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE), ResidentBytes()));
}

MemoryMetrics MemoryMetrics::FromMemInfo(std::string_view meminfo, uint64_t process_used) {
  const std::optional<uint64_t> total = FindAmount(meminfo, "MemTotal:");
  const std::optional<uint64_t> available = FindAmount(meminfo, "MemAvailable:");
  if (!total || !available) throw Failure("/proc/meminfo gives no MemTotal or no MemAvailable.");
  // With a total of 1000, 600 available and 150 used here, others hold 1000 - 750 = 250. If the
  // sum exceeds the total, they are reported as 0.
  return {.Total = *total,
          .CurrentProcessUsed = process_used,
          .OtherUsed = Excess(*total, *available + process_used),
          .Free = *available};
}

MemoryMetrics MemoryMetrics::FromTotal(uint64_t total, uint64_t process_used) {
  // A total of 1000 leaves 950 usable; a process holding 150 then has 800 free. `OtherUsed` keeps
  // its default of 0.
  const auto usable = static_cast<uint64_t>(0.95 * static_cast<double>(total));
  return {.Total = total, .CurrentProcessUsed = process_used, .Free = Excess(usable, process_used)};
}

std::string MemoryMetrics::ToString() const {
  ToStringHelper text("MemoryMetrics");
  ForEachMember(*this, [&](std::string_view name, uint64_t bytes) { text.AddNamed(name, ToSizeString(bytes)); });
  return text.ToString();
}

}  // namespace quandrel
