/*
 * Tests that a registry gives a session one engine, replaces it when the session changes and drops
 * it once idle, and that the thread reserve and memory readings follow their inputs. The engine
 * tests drive a scripted transport: a handler set with On stays in force until Clear, so the order
 * of those calls decides what an engine can load. Time is moved by hand, and a test waits for
 * sleepers before it advances the clock.
 */
#include <atomic>

#include "domain/errors/http_response_exception.h"
#include "engine/registry/memory_monitor.h"
#include "engine/registry/thread_limiter.h"
#include "support/engine_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using enum HistoryStatus;
using namespace std::chrono_literals;

using EngineRegistry = EngineFixture;

TEST_F(EngineRegistry, MakesOneEnginePerSession) {
  Registry();
  std::atomic<int> loads = 0;
  transport_->On("GetAllHistoryItems", [&](auto&&...) {
    ++loads;
    // While the history is still being listed, the registry must not hand out the unfinished
    // engine.
    EXPECT_EQ(Registry().TryGetEngine(service_.SessionOf()), nullptr);
  });
  std::vector<Completion<Guid>> requests;
  // Four flows race for the first engine; equal ids and a single load show that they share one
  // start.
  for (int i = 0; i < 4; ++i) requests.push_back(StartFlow([&] { return Engine().Id(); }));
  for (const Completion<Guid>& request : requests) EXPECT_EQ(request.Get(), Engine().Id());
  EXPECT_EQ(loads, 1);

  transport_->Clear();
  const Guid entry = Add(SmallKey());
  EXPECT_FALSE(Engine(1).TryGetHistoryMeta(entry));
}

TEST_F(EngineRegistry, AnEngineStartsWithoutAHistoryThatCannotBeListedAndListsItOnceItCan) {
  const Guid listed = Add(SmallKey());
  Shutdown();
  transport_->On("GetAllHistoryItems", [](auto&&...) { throw HttpResponseException(errors::kNetworkError); });
  const Guid unlisted = Add(SmallKey("Qc7c2c"));
  // Only the entry added during the outage is known; the earlier one is still unlisted.
  EXPECT_THAT(Engine().GetHistoryMetas(), testing::SizeIs(1));
  EXPECT_THAT([&] { Engine().RequireHistory(); },
              FailsWith<HttpResponseException>("The history could not be listed: Quandrel internal API unreachable"));

  transport_->Clear();
  Engine().RequireHistory();
  std::vector<Guid> ids;
  for (const HistoryMeta& meta : Engine().GetHistoryMetas()) ids.push_back(meta.Id());
  EXPECT_THAT(ids, testing::UnorderedElementsAre(listed, unlisted));
}

TEST_F(EngineRegistry, AChangedSessionGetsANewEngineAndTheOldOneStops) {
  const Guid id = WaitFor(Calculate(SmallKey("Kc8c3c", kNever)), Running);
  const auto old = Registry().TryGetEngine(service_.SessionOf());
  const auto solution = Meta(id).Solution;

  // The service's state of a session overrules the caller's, so the change must come through the service.
  Session changed = service_.SessionOf();
  ++changed.Counter;
  EXPECT_EQ(Registry().GetOrAddEngine(changed, runner_), old);
  transport_->Rewrite(ToJsonText(service_.SessionOf()), ToJsonText(changed));
  // The answer is ignored: the call is made so that a reply carrying the rewritten session
  // arrives.
  services_.Backend->Client().GetAllTournaments(changed.Id);

  EXPECT_EQ(Engine().Session(), changed);
  solution->WaitForEnd({});
  EXPECT_TRUE(old->GetHistoryMetas().empty());
  EXPECT_THROW(old->AddHistoryRecord(SmallKey(), kSource), OperationCanceledException);
}

TEST_F(EngineRegistry, ABackendStopsAndThenDropsAnIdleEngine) {
  services_.Settings.IsBackend = true;
  WaitFor(Calculate(SmallKey("Kc8c3c", kNever)), Running);
  const auto engine = Registry().TryGetEngine(service_.SessionOf());
  clock_->WaitForSleepers(2);
  clock_->Advance(61s);
  clock_->WaitForSleepers(2);
  // After 61 s the engine is stopped but keeps its solver; the next 60 s remove both.
  EXPECT_EQ(engine->Mode(), SolverMode::Stopped);
  EXPECT_EQ(Registry().CountSolvers(), 1);
  clock_->Advance(60s);
  WaitUntil([&] { return engine->Solvers() == 0; });
  EXPECT_EQ(Registry().TryGetEngine(service_.SessionOf()), nullptr);
}

TEST(ThreadLimiter, ReportsAChangeOfTheReserve) {
  ThreadLimiter limiter(8, 1);
  // A limit of 6 leaves 8 - 6 = 2 in reserve. A limit of 0 falls back to 1, or to 0 with
  // Performance, and 12 gives 0, not -4.
  const struct {
    bool Performance;
    int Limit, Reserve;
    bool Changed;
  } steps[] = {
      {false, 0, 1, false}, {false, 6, 2, true}, {true, 6, 2, false}, {true, 0, 0, true}, {true, 12, 0, false}};
  for (const auto& step : steps) {
    EXPECT_EQ(limiter.Update(step.Performance, step.Limit), step.Changed);
    EXPECT_EQ(limiter.Reserve(), step.Reserve);
  }
}

TEST(MemoryMonitor, KeepsTheLastGoodReading) {
  const auto clock = std::make_shared<ManualClock>();
  const auto readings = std::make_shared<std::atomic<uint64_t>>(0);
  const MemoryMonitor monitor(1s, clock, [=] {
    // Readings 1 and 2 succeed, and each later one throws.
    if (++*readings > 2) throw InvalidOperationException("unreadable");
    return MemoryMetrics{.Total = 100, .CurrentProcessUsed = 10, .Free = *readings};
  });
  EXPECT_GT(monitor.TotalMemory(), 0);
  // Four readings mean at least two failures, which must not displace the good values.
  while (*readings < 4 || monitor.TotalMemory() != 100) {
    clock->WaitForSleepers(1);
    clock->Advance(1s);
  }
  // The process's own 10 count as available: 10 + 1 or 10 + 2.
  EXPECT_THAT(monitor.AvailableMemory(), testing::AnyOf(11, 12));
}

}  // namespace
}  // namespace quandrel
