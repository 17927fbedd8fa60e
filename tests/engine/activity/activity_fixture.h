/*
 * Gives the activity tests a local service, an in-memory solution store and helpers that turn a
 * small task into a finished solve. A task goes to the backend for its static builder, the key is
 * clarified against the builder's work, and an activity is created from both. The store takes part
 * only when a test passes it on in its options.
 */
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <boost/container_hash/hash.hpp>
#include <gmock/gmock.h>

#include "engine/activity/cfr_solver_activity.h"
#include "engine/activity/cfr_viewer.h"
#include "engine/activity/solve_context.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "static/work/solver_clarification.h"
#include "support/local_service.h"
#include "support/static_fixture.h"
#include "support/wait_until.h"
#include "utilities/concurrency/flow.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {

/// Keeps solutions in memory. A test may hold a call up, or fail it, in a hook.
class MemoryStore final : public ISolutionStore {
 public:
  // Both hooks run without the mutex held, so one that waits does not block Find. One that throws
  // makes its call fail before anything is written or returned.
  std::function<void()> BeforeStore = [] {};
  std::function<void()> BeforeRestore = [] {};

  void Store(const CompoundTaskKey& key, const CfrViewer& solution) override {
    BeforeStore();
    const std::lock_guard lock(mutex_);
    solutions_[key] = solution.GetData();
  }

  // An unknown key gives null without running the hook. The entry is copied out before the hook
  // runs, so a Store in the meantime does not change what is restored.
  std::shared_ptr<const CfrViewer> TryRestore(const CompoundTaskKey& key, const SolverWork&,
                                              std::shared_ptr<const CfrStatic>, const ControlToken&) override {
    const std::optional<CfrViewer::Data> data = Find(key);
    if (!data) return nullptr;
    BeforeRestore();
    return CfrViewer::CreateFromData(*data);
  }

  std::optional<CfrViewer::Data> Find(const CompoundTaskKey& key) const {
    const std::lock_guard lock(mutex_);
    const auto found = solutions_.find(key);
    return found == solutions_.end() ? std::nullopt : std::optional(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<CompoundTaskKey, CfrViewer::Data, boost::hash<CompoundTaskKey>> solutions_;
};

/// Solves small spots whose trees come from the real service.
class ActivityFixture : public testing::Test {
 protected:
  // This body runs before the members are destroyed, so flows still in progress can use the
  // service, the context and the store to their end.
  ~ActivityFixture() override { WaitForAllFlows(); }

  /// The only bet is half the pot, and nobody raises.
  static CompoundTaskKey SmallKey(std::optional<std::string> target = "3%") {
    SolverTask task = SmallBettingTask("2c7c9c", "AA,TT,AKs,65s", "KK,99,QJs,T8s");
    task.Rules.back().Actions.clear();
    return {.Task = task, .TargetExploitability = target};
  }

  /// OOP takes the second action at the node with every pocket.
  static LockEntry AlwaysBet(const std::string& node, const std::string& runouts = "") {
    // The pockets below are the whole OOP range of SmallKey, so the two must be changed together.
    const PocketEntry bet{std::vector<float>{0, 1}};
    return {node, RunoutsFilter::Parse(runouts), JsonMap<PocketEntry>{{"KK,99,QJs,T8s", bet}}};
  }

  std::shared_ptr<const CfrStaticBuilder> BuilderOf(const SolverTask& task) const {
    return context_.Backend->GetStaticBuilder(context_.GetWork(task));
  }

  // Returns while the solve may still be running; Solve is the same with a wait for its end.
  std::shared_ptr<CfrSolverActivity> Start(const CompoundTaskKey& key, CfrSolverActivity::Options options = {}) const {
    const auto builder = BuilderOf(*key.Task);
    return CfrSolverActivity::Create(SolverClarification::Create(key, builder->Work()), builder, std::move(options));
  }

  std::shared_ptr<CfrSolverActivity> Solve(const CompoundTaskKey& key, CfrSolverActivity::Options options = {}) const {
    const auto activity = Start(key, std::move(options));
    activity->Ended().Wait();
    return activity;
  }

  // Must be declared before the context, which takes its address and session from it.
  LocalService service_;
  SolveContext context_{std::make_shared<BackendApiClient>(std::make_shared<QuandrelInternalApiClient>(
                            service_.Address(), std::make_shared<CurlTransport>(), Clock::System())),
                        service_.SessionOf(),
                        std::make_shared<QdTask>(ThreadLimit{2}),
                        {}};
  const std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
};

}  // namespace quandrel
