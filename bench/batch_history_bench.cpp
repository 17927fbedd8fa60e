// `batch_history_bench [BATCHES]` queues BATCHES (6) batches of the most flops that a batch may have, of a small spot,
// through the real libquandrel.so and against the real quandrel-service, and leaves them unsolved. A new host process
// then lists them: the benchmark measures its first GetHistory against the service's own listing of the records, its
// resident memory at rest against a host process whose user has no records, and its CPU at rest. It also measures the
// service's resident memory after it has listed the records several times. It prints each figure against its limit.
// See docs/performance.md.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <utf8.h>

#include "domain/api/calculate_batch.h"
#include "domain/api/get_history.h"
#include "domain/json/dto.h"
#include "harness/host.h"
#include "harness/machine.h"
#include "harness/player.h"
#include "support/flops.h"

namespace quandrel::bench {
namespace {

using Steady = std::chrono::steady_clock;

constexpr size_t kBatchFlops = 1755;
constexpr auto kRest = std::chrono::seconds(20);
constexpr int kServiceListings = 8;

double SecondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

/// Batches of one spot with different targets, so that each flop has an entry of each batch.
CalculateBatchApi::Input Batch(int batch) {
  CompoundTaskKeyDto key = FromJsonText<CompoundTaskKeyDto>(R"({"task": {
      "stacks": 1400, "preflopBet": 400, "deadPot": 200, "oopRange": "AA,AQs,T9s", "ipRange": "KK,77,KQs,65s",
      "rules": [{"state": "Bet", "actions": ["100%"]}]}})")
                               .value();
  key.TargetExploitability = fmt::format("{}%", batch + 2);
  return {FirstFlops(kBatchFlops), key};
}

/// Seconds of CPU that a process has used, user and system.
double CpuSecondsOf(pid_t process) {
  std::ifstream file(fmt::format("/proc/{}/stat", process));
  const std::string stat{std::istreambuf_iterator<char>(file), {}};
  // The fields after the name, which is in parentheses and may hold spaces: utime and stime are the 12th and 13th.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int skipped = 0; skipped < 11; ++skipped) fields >> field;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ResidentMegabytesOf(pid_t process) {
  std::ifstream file(fmt::format("/proc/{}/status", process));
  const std::string status{std::istreambuf_iterator<char>(file), {}};
  const size_t line = status.find("VmRSS:");
  if (line == std::string::npos) std::abort();
  return std::stod(status.substr(line + 6)) / 1024;
}

/// Queues the batches in a host process of their own, and waits until the service keeps every entry's record.
size_t QueueBatches(harness::Machine& machine, int batches) {
  harness::Host host(machine);
  const harness::Player player(host, machine.SessionOf(0));
  std::vector<Guid> ids;
  for (int batch = 0; batch < batches; ++batch) {
    const auto queued = player.Call("QueueBatch", {Batch(batch)}).As<CalculateBatchApi::Result>();
    for (const SolverStaticDto& solver : queued.Solvers.value()) ids.push_back(solver.HistoryRecord.value().Id);
  }
  host.Call("UserStop", {player.Session(), nullptr});
  machine.AwaitKept(ids);
  host.Stop();
  machine.StopService();
  // The service starts afresh, so that its memory shows the listings alone.
  machine.StartService();
  return ids.size();
}

struct Listing {
  double FirstHistory = 0;  ///< Seconds.
  size_t Entries = 0;
  size_t Characters = 0;
  double Resident = 0;  ///< At rest, in MB.
  double Peak = 0;
  double CpuAtRest = 0;  ///< Of one core.
};

/// A new host process's first GetHistory of the user, and what the process holds and spends at rest after it.
Listing ListInNewProcess(const harness::Machine& machine, int user) {
  harness::Host host(machine);
  const harness::Player player(host, machine.SessionOf(user));
  host.Call("GetConfiguration").Text();  // The library has started, and has not listed the history yet.
  Listing listing;
  const auto start = Steady::now();
  // As the host has it, before its envelope is read.
  const std::u16string envelope = host.CallForUtf16("GetHistory", {player.Session()});
  listing.FirstHistory = SecondsSince(start);
  listing.Characters = envelope.size();
  listing.Entries =
      FromJsonText<harness::Reply>(utf8::utf16to8(envelope)).value().As<GetHistoryApi::Result>().History.value().size();
  // What is left of the listing's work settles, then the process rests.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double cpu = CpuSecondsOf(host.ProcessId());
  std::this_thread::sleep_for(kRest);
  listing.CpuAtRest = (CpuSecondsOf(host.ProcessId()) - cpu) / std::chrono::duration<double>(kRest).count();
  const harness::ProcessStatus status = host.Status();
  listing.Resident = static_cast<double>(status.ResidentBytes) / (1 << 20);
  listing.Peak = static_cast<double>(status.PeakResidentBytes) / (1 << 20);
  return listing;
}

}  // namespace
}  // namespace quandrel::bench

int main(int argc, char** argv) {
  using namespace quandrel;
  using namespace quandrel::bench;
  const int batches = argc > 1 ? std::atoi(argv[1]) : 6;
  harness::Machine machine;
  const size_t records = QueueBatches(machine, batches);

  // The service's own listing, as the library asks for it, the best of three.
  const double service_before = ResidentMegabytesOf(machine.ServiceProcessId());
  double service_listing = 1e9;
  size_t service_bytes = 0;
  for (int listing = 0; listing < kServiceListings; ++listing) {
    const auto start = Steady::now();
    service_bytes = machine.HistoryItemsOf(0).size();
    if (listing < 3) service_listing = std::min(service_listing, SecondsSince(start));
  }
  const double service_after = ResidentMegabytesOf(machine.ServiceProcessId());

  const Listing none = ListInNewProcess(machine, 1);
  const Listing many = ListInNewProcess(machine, 0);
  if (many.Entries != records || none.Entries != 0) {
    fmt::print("{} and {} entries listed, not {} and none\n", many.Entries, none.Entries, records);
    return 1;
  }

  fmt::print("{} records of {} batches of {} flops\n", records, batches, kBatchFlops);
  fmt::print("The service lists them in {:.2f} s, {:.1f} MB; resident {:.0f} MB before {} listings, {:.0f} MB after\n",
             service_listing, service_bytes / 1e6, service_before, kServiceListings, service_after);
  fmt::print(
      "A new host's first GetHistory {:.2f} s, {:.1f} M characters; resident at rest {:.0f} MB (peak {:.0f}),"
      " beside {:.0f} MB (peak {:.0f}) with no records\n",
      many.FirstHistory, many.Characters / 1e6, many.Resident, many.Peak, none.Resident, none.Peak);
  fmt::print("CPU at rest over {} s: {:.2f} % with {} records, {:.2f} % with none\n\n", kRest.count(),
             100 * many.CpuAtRest, records, 100 * none.CpuAtRest);

  const auto row = [](std::string_view title, double value, double limit) {
    fmt::print("| {:<58} | {:>13} | ≤ {:<8} |\n", title,
               fmt::format("{}{:.2f}", value <= limit ? "" : "MISSED ", value), limit);
  };
  fmt::print("| {:<58} | {:>13} | {:<10} |\n", "", "", "Must reach");
  fmt::print("| {:-<58} | {:->12}: | {:-<10} |\n", "", "", "");
  row(fmt::format("first GetHistory of {} / the service's listing", records), many.FirstHistory / service_listing, 3);
  row("host resident at rest - with no records, MB", many.Resident - none.Resident, 200);
  row("host CPU at rest, % of a core", 100 * many.CpuAtRest, 1);
  row(fmt::format("service resident after {} listings - before, MB", kServiceListings), service_after - service_before,
      200);
}
