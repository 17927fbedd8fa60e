// `folder_bench [FILES] [SOLVED]` measures a storage folder of FILES solution files (50,000 by default): SOLVED of them
// (300) are saved solutions of distinct keys with wide ranges, whose headers are some 39 kB, and the rest are hard
// links to them under other names, which the listing takes for copies. In one run it measures the memory that the
// library holds at rest beside them against an empty folder, the first GetHistory of a new process against reading
// the first 64 KiB of each file, the CPU of the minute's reading of the folder at rest, and Delete beside them against
// Delete beside 30 files, also right after another process saved a file, and right after a new sub-folder against a
// Delete beside the same files. It prints each figure and the ratios against their limits. See docs/performance.md.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "api/quandrel_api.h"
#include "cpu_seconds.h"
#include "domain/settings/settings.h"
#include "engine/registry/solution_engine.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "engine/storage/solver_persistence_cache.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "stored_solutions.h"
#include "support/local_service.h"
#include "support/manual_clock.h"
#include "support/temporary_folder.h"

namespace quandrel::bench {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

/// Several hundred pockets a player on the board, as ordinary solutions have.
constexpr char kWideRange[] = "22+,A2s+,K2s+,Q2s+,J2s+,T2s+,92s+,82s+,72s+,62s+,52s+,42s+,32s,A7o+,K9o+,QTo+";
constexpr int kFew = 30;
constexpr int kDeletes = 10;  ///< Of each kind, in each folder.

double SecondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

/// The heap's allocated bytes once trimmed.
double HeapBytes() {
  malloc_trim(0);
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

/// The same once what an earlier process left, such as the flows that send the records it brought back, has let go:
/// once it has shrunk by less than a megabyte in a tenth of a second, for at most ten seconds.
double SettledHeapBytes() {
  double bytes = HeapBytes();
  for (int wait = 0; wait < 100; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double now = HeapBytes();
    if (bytes - now < 1e6) return now;
    bytes = now;
  }
  return bytes;
}

/// A folder of `solved` solutions, more that are deleted one by one, and links to the first up to `files`.
struct Folder {
  TemporaryFolder Path;
  std::vector<SolutionMeta> Deletable;
  int Files = 0;
};

void Fill(Folder& folder, const LocalService& service, int files, int solved, int first) {
  const StoredSpot spot{.IpRange = kWideRange, .OopRange = kWideRange, .First = first};
  const std::vector<SolutionMeta> kept = StoreSolutions(service, 0, folder.Path.Path(), solved, spot);
  folder.Deletable = StoreSolutions(service, 0, folder.Path.Path(), 3 * kDeletes,
                                    {.IpRange = kWideRange, .OopRange = kWideRange, .First = first + solved});
  for (int link = solved; link < files; ++link) {
    fs::create_hard_link(kept[link % solved].Path, folder.Path.Path() / fmt::format("link-{}.slv", link));
  }
  folder.Files = std::max(files, solved) + 3 * kDeletes;
}

/// The best of two readings of the first 64 KiB of every file of the folder.
double ReadHeads(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
  double best = 1e9;
  std::vector<char> buffer(64 << 10);
  for (int run = 0; run < 2; ++run) {
    const auto start = Steady::now();
    for (const fs::path& path : paths) {
      const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (file < 0 || pread(file, buffer.data(), buffer.size(), 0) <= 0) std::abort();
      close(file);
    }
    best = std::min(best, SecondsSince(start));
  }
  return best;
}

QuandrelSettings SettingsOf(const LocalService& service, const fs::path& folder) {
  QuandrelSettings settings;
  settings.StoragePath = folder.string();
  settings.InternalApiUrl = service.Address();
  return settings;
}

struct History {
  double FirstHistory = 0;  ///< Seconds.
  double Held = 0;          ///< Bytes of heap that the process holds once it has listed the history.
  size_t Entries = 0;
};

/// A new process's first GetHistory.
History FirstHistory(const LocalService& service, const fs::path& folder) {
  History history;
  const double before = SettledHeapBytes();
  {
    QuandrelApi api(SettingsOf(service, folder));
    const auto start = Steady::now();
    const GetHistoryApi::Result result = api.GetHistory(service.SessionOf(0));
    history.FirstHistory = SecondsSince(start);
    history.Entries = result.History.value_or(std::vector<HistoryRecordDto>()).size();
    history.Held = HeapBytes() - before;
    api.Services().Engine->Dispose();
  }
  return history;
}

struct Deletes {
  double Plain = 0;        ///< The best, in seconds.
  double AfterSave = 0;    ///< The best of those right after another process saved a file.
  double AfterFolder = 0;  ///< The best of those right after a new sub-folder.
};

Deletes TimeDeletes(const LocalService& service, const Folder& folder, int first_saved) {
  QuandrelApi api(SettingsOf(service, folder.Path.Path()));
  const Session& session = service.SessionOf(0);
  api.GetHistory(session);
  // Another process, which saves a solution of another key before each of the second kind of Delete.
  const fs::path elsewhere = folder.Path.Path() / "elsewhere";
  fs::create_directory(elsewhere);
  Deletes deletes{1e9, 1e9, 1e9};
  for (int index = 0; index < 3 * kDeletes; ++index) {
    const bool after_save = index >= kDeletes && index < 2 * kDeletes;
    const bool after_folder = index >= 2 * kDeletes;
    if (after_folder) fs::create_directory(folder.Path.Path() / fmt::format("made-{}", index));
    if (after_save) {
      const std::vector<SolutionMeta> saved = StoreSolutions(
          service, 0, elsewhere, 1, {.IpRange = kWideRange, .OopRange = kWideRange, .First = first_saved + index});
      fs::rename(saved.at(0).Path, folder.Path.Path() / saved.at(0).Path.filename());
    }
    // An entry that a file brings back has the file's name for its id.
    const Guid id = Guid::Parse(folder.Deletable.at(index).Name);
    const auto start = Steady::now();
    if (!api.Delete(id, session)) std::abort();
    const double took = SecondsSince(start);
    if (fs::exists(folder.Deletable.at(index).Path)) std::abort();
    double& best = after_folder ? deletes.AfterFolder : after_save ? deletes.AfterSave : deletes.Plain;
    best = std::min(best, took);
  }
  api.Services().Engine->Dispose();
  return deletes;
}

/// The CPU that the minute's reading of the folder takes at rest, once the folder has been read.
double RestingMinute(const LocalService& service, const fs::path& folder) {
  const auto clock = std::make_shared<ManualClock>();
  const auto backend = std::make_shared<BackendApiClient>(std::make_shared<QuandrelInternalApiClient>(
      service.Address(), std::make_shared<CurlTransport>(), Clock::System()));
  const auto cache = SolverPersistenceCache::Create(SolverDiskStorageService(folder.string()), backend, clock);
  cache->Ready().Wait();
  double best = 1e9;
  for (int minute = 0; minute < 3; ++minute) {
    clock->WaitForSleepers(1);
    const double start = CpuSeconds();
    clock->Advance(std::chrono::minutes(1));
    clock->WaitForSleepers(1);
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

}  // namespace
}  // namespace quandrel::bench

int main(int argc, char** argv) {
  using namespace quandrel;
  using namespace quandrel::bench;
  const int files = argc > 1 ? std::atoi(argv[1]) : 50'000;
  const int solved = argc > 2 ? std::atoi(argv[2]) : 300;
  const LocalService service;
  Folder many, few;
  const TemporaryFolder empty;
  Fill(many, service, files, solved, 0);
  Fill(few, service, kFew, kFew, 100'000);
  fmt::print("{} files of {} solutions, and {} of {}\n", many.Files, solved, few.Files, kFew);

  const double heads = ReadHeads(many.Path.Path());
  const History nothing = FirstHistory(service, empty.Path());
  FirstHistory(service, many.Path.Path());  // Its records are kept from then on, as a user's would be.
  const History full = FirstHistory(service, many.Path.Path());
  const double rest = RestingMinute(service, many.Path.Path());
  const Deletes beside_few = TimeDeletes(service, few, 200'000);
  const Deletes beside_many = TimeDeletes(service, many, 300'000);

  const double held_mb = (full.Held - nothing.Held) / 1e6;
  fmt::print("{} entries listed; held {:.1f} MB beside the files, {:.1f} MB beside none\n", full.Entries,
             full.Held / 1e6, nothing.Held / 1e6);
  fmt::print("first GetHistory {:.3f} s, reading 64 KiB of each file {:.3f} s; the minute at rest {:.3f} s of CPU\n",
             full.FirstHistory, heads, rest);
  fmt::print(
      "Delete {:.3f} ms beside {} files, {:.3f} ms beside {}; right after another process saved: {:.3f} ms and "
      "{:.3f} ms; right after a new sub-folder: {:.3f} ms and {:.3f} ms\n\n",
      1e3 * beside_many.Plain, many.Files, 1e3 * beside_few.Plain, few.Files, 1e3 * beside_many.AfterSave,
      1e3 * beside_few.AfterSave, 1e3 * beside_many.AfterFolder, 1e3 * beside_few.AfterFolder);
  const auto row = [](std::string_view title, double value, double limit) {
    fmt::print("| {:<58} | {:>13} | ≤ {:<8} |\n", title,
               fmt::format("{}{:.2f}", value <= limit ? "" : "MISSED ", value), limit);
  };
  fmt::print("| {:<58} | {:>13} | {:<10} |\n", "", "", "Must reach");
  fmt::print("| {:-<58} | {:->12}: | {:-<10} |\n", "", "", "");
  row(fmt::format("held beside {} files - beside none, MB", many.Files), held_mb, 200.0 * many.Files / 50'000);
  row("first GetHistory / reading 64 KiB of each file", full.FirstHistory / heads, 10);
  row("CPU of the minute at rest / the minute, %", 100 * rest / 60, 1);
  row(fmt::format("Delete beside {} files / beside {}", many.Files, few.Files), beside_many.Plain / beside_few.Plain,
      5);
  row("the same right after another process saved a file", beside_many.AfterSave / beside_few.Plain, 5);
  row(fmt::format("Delete beside {} right after a new sub-folder / without", many.Files),
      beside_many.AfterFolder / beside_many.Plain, 5);
}
