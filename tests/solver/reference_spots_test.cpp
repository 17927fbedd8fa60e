/*
 * Solves each reference spot with static data fetched over HTTP from a local service, and compares
 * both players' values with the known ones. Solving goes on in batches until the result meets the
 * task's own target.
 */
#include <gtest/gtest.h>

#include "domain/settings/settings.h"
#include "domain/task/compound_task_key_dto.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "support/local_service.h"
#include "support/spots.h"

namespace quandrel {
namespace {

class ReferenceSpotTest : public testing::TestWithParam<Spot> {};

TEST_P(ReferenceSpotTest, SolvesToTheKnownValues) {
  const LocalService service;
  // The service is declared before its client and so is destroyed after it.
  const BackendApiClient backend(std::make_shared<QuandrelInternalApiClient>(
      service.Address(), std::make_shared<CurlTransport>(), Clock::System()));
  const auto key = CompoundTaskKey::FromDto(FromJson<CompoundTaskKeyDto>(GetParam().Key));
  const auto work = SolverWork::CreateDefault(*key.Task, service.SessionOf(), QuandrelSettings::Default());
  const KeyBuilder keys{backend.GetStaticBuilder(work), SolverClarification::Create(key, work)};

  const auto solver = keys.CreateSolver();
  auto result = solver->Finish();
  while (!keys.Clarification->IsTargetReached(result->Value(), result->Scale())) {
    // Ends a spot that does not converge, and shows its last result.
    ASSERT_LT(solver->Revision(), 500) << result->ToString();
    for (int i = 0; i < 25; ++i) solver->IterateSlices();
    result = solver->Finish();
  }

  // Allows 0.05% of the flop pot: a preflop bet of 10 without dead money gives 0.01.
  const double tolerance = 0.0005 * (2 * key.Task->PreflopBet + key.Task->DeadPot);
  const Pair<double> evs = result->ComputeEvs(keys.CfrStaticBuilder.get()).value();
  EXPECT_NEAR(evs.OOP, GetParam().Expected.OopEv, tolerance);
  EXPECT_NEAR(evs.IP, GetParam().Expected.IpEv, tolerance);
}

// GoogleTest takes only letters, digits and underscores in these names, so a-b becomes a_b.
INSTANTIATE_TEST_SUITE_P(All, ReferenceSpotTest, testing::ValuesIn(ReferenceSpots()), [](const auto& spot) {
  std::string name = spot.param.Name;
  std::ranges::replace(name, '-', '_');
  return name;
});

}  // namespace
}  // namespace quandrel
