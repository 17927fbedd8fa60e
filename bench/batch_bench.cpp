// `batch_bench [FILES]` times a CalculateBatch of the most flops that a batch may have, once beside an empty storage
// folder and once beside FILES stored solutions (1000 by default), each in fresh services and for a user of its own,
// over the real service inside this process. It prints both times and their ratio. See docs/performance.md.

#include <chrono>
#include <cstdlib>
#include <string>

#include <fmt/core.h>

#include "api/commands/solving_commands.h"
#include "api/services.h"
#include "domain/json/dto.h"
#include "engine/activity/cfr_viewer.h"
#include "engine/activity/solve_context.h"
#include "engine/registry/solution_engine.h"
#include "engine/registry/user_solution_engine.h"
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
#include "utilities/concurrency/qd_task.h"

namespace quandrel::bench {
namespace {

constexpr size_t kBatchFlops = 1755;

/// Seconds that the batch's call takes, once the session's history has been brought back from the files.
double TimeBatch(const LocalService& service, int user, const std::filesystem::path& folder) {
  QuandrelSettings settings;
  settings.StoragePath = folder.string();
  settings.InternalApiUrl = service.Address();
  const Services services(settings);
  const Session& session = service.SessionOf(user);
  services.EngineOf(session)->RequireHistory();

  CompoundTaskKeyDto key = FromJsonText<CompoundTaskKeyDto>(R"({"task": {"stacks": 1000, "preflopBet": 200,
      "betsRounding": false, "oopRange": "AA,99,76s", "ipRange": "QQ,AKs,T9s",
      "rules": [{"state": "Bet", "actions": ["100%"]}, {"state": "Raise", "actions": []}]},
      "targetExploitability": "100%"})")
                               .value();
  const CalculateBatchApi::Input input{FirstFlops(kBatchFlops), key};
  const auto start = std::chrono::steady_clock::now();
  const CalculateBatchApi::Result result =
      CalculateBatchCommand{.Services = services, .Session = session, .Input = input, .Calculate = true}.Execute();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (result.Solvers.value_or(std::vector<SolverStaticDto>()).size() != kBatchFlops) std::abort();
  fmt::print("{} entries in the history\n", services.EngineOf(session)->GetHistoryMetas().size());
  services.Engine->Dispose();
  return took.count();
}

}  // namespace
}  // namespace quandrel::bench

int main(int argc, char** argv) {
  using namespace quandrel;
  const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  const LocalService service;
  const TemporaryFolder empty, full;
  // Each run has a user of its own, whose history holds only what that run makes.
  bench::StoreSolutions(service, 1, full.Path(), files);
  const double alone = bench::TimeBatch(service, 0, empty.Path());
  const double beside = bench::TimeBatch(service, 1, full.Path());
  fmt::print("CalculateBatch of {} flops: {:.2f} s beside no file, {:.2f} s beside {}: {:.2f} times\n",
             bench::kBatchFlops, alone, beside, files, beside / alone);
}
