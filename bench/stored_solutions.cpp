/*
 * Solves a small river task in the calling process, with static data fetched from the given
 * service, and saves that one result under many keys. A single solver and viewer serve all the
 * files, so the count adds saves but no solves.
 */
#include "stored_solutions.h"

#include <memory>

#include <fmt/core.h>

#include "engine/activity/cfr_viewer.h"
#include "engine/activity/solve_context.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "support/static_fixture.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel::bench {

std::vector<SolutionMeta> StoreSolutions(const LocalService& service, int user, const std::filesystem::path& folder,
                                         int count, const StoredSpot& spot) {
  const auto backend = std::make_shared<BackendApiClient>(std::make_shared<QuandrelInternalApiClient>(
      service.Address(), std::make_shared<CurlTransport>(), Clock::System()));
  const auto runner = std::make_shared<QdTask>(ThreadLimit{3});
  SolverTask task = SmallBettingTask("2c7c9c", spot.IpRange, spot.OopRange);
  task.Roots = {.OutputId = "F:c:c:T:c:c:R", .Runouts = "Td3h"};
  const CompoundTaskKey asked{.Task = task, .TargetExploitability = "1%"};
  const SolveContext context{backend, service.SessionOf(user), runner, {}};
  const auto work = context.GetWork(*asked.Task);
  const KeyBuilder builder{backend->GetStaticBuilder(work), SolverClarification::Create(asked, work)};
  const std::shared_ptr<CfrSolver> solver = builder.CreateSolver();
  // The solver must have iterated and finished before the viewer is made from it.
  solver->IterateSlices();
  solver->Finish({.WithRiverBackup = true});
  const auto viewer = CfrViewer::Create(*solver, builder.Clarification);

  const SolverDiskStorageService storage(folder.string());
  std::vector<SolutionMeta> metas;
  for (int index = spot.First; index < spot.First + count; ++index) {
    CompoundTaskKey key = builder.ToCompoundTaskKey();
    // The index makes the keys differ: from 0, three solutions get 1%, 1.001% and 1.002%. Calls
    // into one folder need ranges of indices that don't overlap.
    key.TargetExploitability = fmt::format("{}%", 1 + index / 1000.0);
    // An empty answer from Save raises here, so a returned list has a meta for each key.
    metas.push_back(storage.Save(*viewer, key).value());
  }
  return metas;
}

}  // namespace quandrel::bench
