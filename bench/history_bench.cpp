// `history_bench [RECORDS] [FILES] [RESTING]` times GetHistory and Delete for a user whose history holds RECORDS
// records (3000 by default, two batches of half as many flops each) and for one with 30, over the real service inside
// this process, beside a storage folder with FILES saved solutions (none by default). The records are stored straight
// into the service, as the solves of those batches would have left them. It also measures the CPU that a process takes
// at rest once it has listed a history of RESTING records (50,000), in another service. It prints each figure and the
// ratios against their limits. See docs/performance.md.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "api/commands/solving/flop_list.h"
#include "api/quandrel_api.h"
#include "cpu_seconds.h"
#include "domain/errors/api_response.h"
#include "domain/json/dto.h"
#include "domain/settings/settings.h"
#include "domain/task/solver_task_container.h"
#include "domain/user/history_item.h"
#include "engine/activity/cfr_viewer.h"
#include "engine/activity/solve_context.h"
#include "engine/history/history_record.h"
#include "engine/registry/solution_engine.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "stored_solutions.h"
#include "support/flops.h"
#include "support/local_service.h"
#include "support/static_fixture.h"
#include "support/temporary_folder.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel::bench {
namespace {

using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

/// The records of a batch of `flops` flops, each as its solve leaves it: the key that was asked, with the batch in its
/// container, and the solved key, with neither.
std::vector<HistoryItemDto> BatchRecords(size_t flops, DateTime now) {
  CompoundTaskKey key = CompoundTaskKey::FromDto(FromJsonText<CompoundTaskKeyDto>(R"({"task": {"stacks": 1000,
      "preflopBet": 200, "betsRounding": false, "oopRange": "AA,99,76s", "ipRange": "QQ,AKs,T9s",
      "rules": [{"state": "Bet", "actions": ["100%"]}, {"state": "Raise", "actions": []}]},
      "targetExploitability": "1%"})")
                                                     .value());
  const std::vector<std::string> board = ParseFlopList(FirstFlops(flops));
  SolverTaskContext context = key.Context();
  context.BatchMeta = {.Id = Guid::New(), .Created = now, .Flops = {{board.begin(), board.end()}}};
  key.Container = SolverTaskContainer::NullIfEmpty(std::move(context));

  std::vector<HistoryItemDto> items;
  for (const std::string& flop : board) {
    key.Task->Flop = flop;
    HistoryRecord record = HistoryRecord::Create(HistoryRecordType::Normal, "CalculateBatchCommand", now);
    record.Key = key.DeepClone();
    record.NormalizedKey = CompoundTaskKey{.Task = key.Task, .TargetExploitability = key.TargetExploitability};
    record.TreeSize = 1234;
    record.MemoryRequired = 5'678'901;
    record.Evs = {{7.5, 12.5}};
    items.push_back(record.ToHistoryItem());
  }
  return items;
}

void Store(const QuandrelInternalApiClient& client, const Session& session, const std::vector<HistoryItemDto>& items) {
  constexpr size_t kThreads = 4;
  std::vector<std::jthread> threads;
  for (size_t first = 0; first < kThreads; ++first) {
    threads.emplace_back([&, first] {
      for (size_t index = first; index < items.size(); index += kThreads)
        client.UpsertHistoryItem(items[index], session.Id);
    });
  }
}

struct Figures {
  double Listing = 0;       ///< The internal API client's own GetAllHistoryItems, in seconds.
  double FirstHistory = 0;  ///< GetHistory in a new process, which lists the records.
  double History = 0;       ///< The best of later ones.
  double Delete = 0;        ///< The best of many, of a few entries in turn.
  size_t Entries = 0;
};

Figures Measure(const LocalService& service, const Session& session, const std::filesystem::path& storage) {
  constexpr int kRepeats = 3;
  constexpr int kDeletes = 100;
  constexpr size_t kDeleted = 10;
  Figures figures;
  const QuandrelInternalApiClient client(service.Address(), std::make_shared<CurlTransport>(), Clock::System());
  figures.Listing = 1e9;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const auto start = Steady::now();
    const auto items = client.GetAllHistoryItems(session.Id);
    figures.Listing = std::min(figures.Listing, SecondsSince(start));
    if (!items) std::abort();
  }

  QuandrelSettings settings;
  settings.StoragePath = storage.string();
  settings.InternalApiUrl = service.Address();
  QuandrelApi api(settings);
  const auto history = [&] {
    const auto start = Steady::now();
    GetHistoryApi::Result result = api.GetHistory(session);
    // As the host gets it.
    const ApiResponse reply = ApiResponse::Respond(result);
    const double took = SecondsSince(start);
    return std::pair(took, std::move(result.History).value_or(std::vector<HistoryRecordDto>()));
  };
  std::vector<HistoryRecordDto> entries;
  std::tie(figures.FirstHistory, entries) = history();
  figures.History = 1e9;
  for (int repeat = 0; repeat < kRepeats; ++repeat) figures.History = std::min(figures.History, history().first);
  figures.Entries = entries.size();
  if (entries.size() < kDeleted) std::abort();

  figures.Delete = 1e9;
  for (int repeat = 0; repeat < kDeletes; ++repeat) {
    const auto start = Steady::now();
    if (!api.Delete(entries[repeat % kDeleted].Id, session)) std::abort();
    figures.Delete = std::min(figures.Delete, SecondsSince(start));
  }
  api.Services().Engine->Dispose();
  return figures;
}

struct Resting {
  double Share = 0;  ///< Of a core, in per cent.
  size_t Entries = 0;
};

/// The share of a core that this process takes at rest once a new process has listed the history of the session,
/// beside an empty storage folder: the least of three spans of five seconds, after two for what the listing started to
/// end.
Resting RestingShare(const LocalService& service, const Session& session) {
  const TemporaryFolder storage;
  QuandrelSettings settings;
  settings.StoragePath = storage.Path().string();
  settings.InternalApiUrl = service.Address();
  QuandrelApi api(settings);
  const std::optional<std::vector<HistoryRecordDto>> history = api.GetHistory(session).History;
  if (!history) std::abort();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  double least = 1e9;
  for (int span = 0; span < 3; ++span) {
    const double cpu = CpuSeconds();
    const auto start = Steady::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    least = std::min(least, (CpuSeconds() - cpu) / SecondsSince(start));
  }
  api.Services().Engine->Dispose();
  return {100 * least, history->size()};
}

}  // namespace
}  // namespace quandrel::bench

int main(int argc, char** argv) {
  using namespace quandrel;
  using namespace quandrel::bench;
  const size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 3000;
  constexpr size_t kFew = 30;
  const LocalService service;
  const QuandrelInternalApiClient client(service.Address(), std::make_shared<CurlTransport>(), Clock::System());
  const DateTime now = Clock::System()->UtcNow();
  for (const auto& [user, count] : {std::pair(0, kFew), std::pair(1, records)}) {
    for (int batch = 0; batch < 2; ++batch) Store(client, service.SessionOf(user), BatchRecords(count / 2, now));
  }

  const int files = argc > 2 ? std::atoi(argv[2]) : 0;
  const TemporaryFolder storage;
  StoreSolutions(service, 1, storage.Path(), files);

  const Figures few = Measure(service, service.SessionOf(0), storage.Path());
  const Figures many = Measure(service, service.SessionOf(1), storage.Path());

  // Another service, whose first user has RESTING records of batches of 100 flops, one batch a day, and whose second
  // has none.
  const size_t resting_records = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 50'000;
  constexpr size_t kBatch = 100;
  const LocalService resting;
  const QuandrelInternalApiClient resting_client(resting.Address(), std::make_shared<CurlTransport>(), Clock::System());
  for (size_t day = 0; day < resting_records / kBatch; ++day) {
    const DateTime then = DateTime::FromUtc(now.Utc() - std::chrono::days(day));
    Store(resting_client, resting.SessionOf(0), BatchRecords(kBatch, then));
  }
  const Resting rest_many = RestingShare(resting, resting.SessionOf(0));
  const Resting rest_none = RestingShare(resting, resting.SessionOf(1));
  fmt::print("{} and {} entries listed\n", few.Entries, many.Entries);
  fmt::print("GetAllHistoryItems {:.3f} s, the first GetHistory {:.3f} s, a later one {:.3f} s\n", many.Listing,
             many.FirstHistory, many.History);
  fmt::print("Delete {:.3f} ms beside {} records, {:.3f} ms beside {}, in a folder of {} files\n", 1e3 * many.Delete,
             records, 1e3 * few.Delete, kFew, files);
  fmt::print("at rest {:.2f} % of a core beside {} entries listed, {:.2f} % beside {}\n\n", rest_many.Share,
             rest_many.Entries, rest_none.Share, rest_none.Entries);
  const auto row = [](std::string_view title, double value, double limit) {
    fmt::print("| {:<46} | {:>13} | ≤ {:<8} |\n", title,
               fmt::format("{}{:.2f}", value <= limit ? "" : "MISSED ", value), limit);
  };
  fmt::print("| {:<46} | {:>13} | {:<10} |\n", "", "", "Must reach");
  fmt::print("| {:-<46} | {:->12}: | {:-<10} |\n", "", "", "");
  row(fmt::format("first GetHistory of {} / GetAllHistoryItems", records), many.FirstHistory / many.Listing, 3);
  row(fmt::format("later GetHistory of {} / GetAllHistoryItems", records), many.History / many.Listing, 3);
  row(fmt::format("Delete beside {} records / beside {}", records, kFew), many.Delete / few.Delete, 1.5);
  row(fmt::format("CPU at rest beside {} records, % of a core", resting_records), rest_many.Share, 1);
}
