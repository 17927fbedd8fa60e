#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <gmock/gmock.h>

#include "domain/json/dto.h"
#include "engine/registry/solution_engine.h"
#include "engine/registry/user_solution_engine.h"
#include "engine/storage/solver_persistence_cache.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "remote/user_data_store_proxy.h"
#include "static/work/qd_task_provider.h"
#include "support/local_service.h"
#include "support/manual_clock.h"
#include "support/wait_until.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {

/// The real network, behind a hook that may count, hold or fail each request.
class HookedTransport final : public HttpTransport {
 public:
  using Hook = std::function<void(const HttpRequest&, const std::stop_token&)>;

  /// For the requests whose address contains `operation`. It replaces the hook before it.
  void On(std::string operation, Hook hook) {
    const std::lock_guard lock(mutex_);
    hook_ = {std::move(operation), std::move(hook)};
  }

  void Clear() { On("", nullptr); }

  /// From now on, puts `replacement` in the place of `text` in every JSON reply.
  void Rewrite(std::string text, std::string replacement) {
    const std::lock_guard lock(mutex_);
    rewrite_ = {std::move(text), std::move(replacement)};
  }

  HttpResponse Send(const HttpRequest& request, std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    const auto [operation, hook] = hook_;
    const auto [text, replacement] = rewrite_;
    lock.unlock();
    if (hook && request.Url.find(operation) != std::string::npos) hook(request, stop);
    HttpResponse response = network_.Send(request, stop);
    const size_t place = text.empty() ? std::string::npos : response.Content.Bytes.find(text);
    if (place != std::string::npos) response.Content.Bytes.replace(place, text.size(), replacement);
    return response;
  }

 private:
  std::mutex mutex_;
  std::pair<std::string, Hook> hook_;
  std::pair<std::string, std::string> rewrite_;
  CurlTransport network_;
};

/// An engine over the real service and a storage folder of its own, under a clock that only the test moves. It starts
/// on first use, so a test may change `services_` and `files_` before. To use it, link `quandrel_engine`.
class EngineFixture : public testing::Test {
 protected:
  static constexpr const char* kSource = "Test";
  static constexpr const char* kNever = "-1";  ///< A target that no solve reaches.

  /// A spot that is quick even under a sanitizer: a flop of one suit has few different runouts, and the first iteration
  /// reaches the default target.
  static CompoundTaskKey SmallKey(const std::string& flop = "Kc8c3c", const std::string& target = "100%") {
    return ParseKey(R"({"task": {"flop": ")" + flop + R"(", "stacks": 1000, "preflopBet": 200, "betsRounding": false,
        "oopRange": "AA,99,76s", "ipRange": "QQ,AKs,T9s",
        "rules": [{"state": "Bet", "actions": ["100%"]}, {"state": "Raise", "actions": []}]},
        "targetExploitability": ")" +
                    target + "\"}");
  }

  static CompoundTaskKey ParseKey(const std::string& json) {
    return CompoundTaskKey::FromDto(FromJsonText<CompoundTaskKeyDto>(json).value());
  }

  EngineFixture() {
    services_.Settings.IsBackend = false;
    services_.Settings.AllowExceptionsReporting = true;
  }

  ~EngineFixture() override { Shutdown(); }

  /// Ends the engine and all its flows, as the end of the process would. The next use starts a new one over the same
  /// service and files. A test must hold no solution across it, not even in a `HistoryMeta`.
  void Shutdown() {
    if (registry_) registry_->Dispose();
    registry_ = nullptr;
    services_.PersistenceCache = nullptr;
    WaitForAllFlows();
  }

  SolutionEngine& Registry() {
    if (registry_) return *registry_;
    const auto client = std::make_shared<QuandrelInternalApiClient>(service_.Address(), transport_, Clock::System(),
                                                                    history_reply_bytes_);
    const auto sessions = std::make_shared<UserDataStoreProxy>(client, Clock::System(), services_.Settings);
    services_.Backend = std::make_shared<BackendApiClient>(client);
    services_.PersistenceCache =
        SolverPersistenceCache::Create(SolverDiskStorageService(storage_.Path().string(), files_), services_.Backend);
    services_.PersistenceCache->Ready().Wait();
    registry_ = SolutionEngine::Create(services_, sessions);
    return *registry_;
  }

  UserSolutionEngine& Engine(int user = 0) { return *Registry().GetOrAddEngine(service_.SessionOf(user), runner_); }

  Guid Add(const CompoundTaskKey& key) { return Engine().AddHistoryRecord(key, kSource); }

  Guid Calculate(const CompoundTaskKey& key) { return Engine().Calculate(Add(key), kSource).HistoryRecord->Id; }
  Guid Enqueue(const CompoundTaskKey& key) { return Engine().Enqueue(Add(key), kSource).HistoryRecord->Id; }
  Guid Solve(const CompoundTaskKey& key) { return WaitFor(Calculate(key), HistoryStatus::Finished); }

  HistoryMeta Meta(const Guid& id) { return Engine().TryGetHistoryMeta(id).value(); }
  HistoryRecordDto Dto(const Guid& id) { return Meta(id).ToDto(); }
  HistoryStatus Status(const Guid& id) { return Meta(id).Status; }

  /// Ends the test at once if the entry fails instead. Returns `id`.
  Guid WaitFor(const Guid& id, HistoryStatus wanted) {
    const auto explain = [&] { return "not " + ToStringSafe(wanted) + ": " + Meta(id).ToStringMultilined(); };
    WaitUntil(
        [&] {
          const HistoryStatus status = Status(id);
          if (status != wanted && status == HistoryStatus::Failed) throw std::runtime_error(explain());
          return status == wanted;
        },
        explain);
    return id;
  }

  /// Moves the clock, and waits for the one pass of the housekeeping that this sets off. The default outlasts the
  /// quiet time after a request. Only for a single session whose starts have settled.
  void Tick(Duration time = std::chrono::seconds(6)) {
    clock_->WaitForSleepers(1);
    clock_->Advance(time);
    clock_->WaitForSleepers(1);
  }

  LocalService service_;
  const TemporaryFolder storage_;
  const std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  const std::shared_ptr<HookedTransport> transport_ = std::make_shared<HookedTransport>();
  const std::shared_ptr<const QdTask> runner_ = QdTaskProvider(ThreadLimit{2}).CreateQdTask();
  std::shared_ptr<const IFileSystem> files_ = IFileSystem::System();
  size_t history_reply_bytes_ = QuandrelInternalApiClient::DefaultHistoryReplyBytes();
  EngineServices services_{.Clock = clock_};

 private:
  std::shared_ptr<SolutionEngine> registry_;
};

}  // namespace quandrel
