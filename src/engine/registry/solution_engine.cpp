/*
 * Keeps one engine per session id in a map of completions. The first caller to ask for an id
 * inserts a pending completion and builds the engine, while later callers wait on that completion.
 * An engine made for another state of the session is retired and replaced. The mutex guards the
 * map and the setting of results, but is not held while an engine is built or disposed.
 */
#include "engine/registry/solution_engine.h"

#include <utility>

#include "engine/registry/thread_limiter.h"
#include "engine/registry/user_solution_engine.h"
#include "remote/user_data_store_proxy.h"
#include "utilities/concurrency/periodic_loop.h"

namespace quandrel {
namespace {

constexpr int kAttempts = 4;
constexpr std::chrono::seconds kHouseKeepingPeriod{1};

// Null while pending. Under the lock, a completed entry in the map is a success, as a failed one
// is erased before its exception is set.
SolutionEngine::Engine EngineOf(const Completion<SolutionEngine::Engine>& creation) {
  return creation.IsCompleted() ? creation.Get() : nullptr;
}

}  // namespace

SolutionEngine::SolutionEngine(EngineServices services, std::shared_ptr<const UserDataStoreProxy> sessions,
                               std::shared_ptr<ThreadLimiter> thread_limiter)
    : services_(std::move(services)), sessions_(std::move(sessions)), thread_limiter_(std::move(thread_limiter)) {}

std::shared_ptr<SolutionEngine> SolutionEngine::Create(EngineServices services,
                                                       std::shared_ptr<const UserDataStoreProxy> sessions,
                                                       std::shared_ptr<ThreadLimiter> thread_limiter) {
  const std::shared_ptr<SolutionEngine> registry(
      new SolutionEngine(std::move(services), std::move(sessions), std::move(thread_limiter)));
  if (registry->services_.Settings.IsBackend) {
    // A shared pointer here would keep the registry alive, and so its destructor, which ends the
    // loop, from running.
    const auto pass = [weak = std::weak_ptr(registry)] {
      if (const auto alive = weak.lock()) alive->HouseKeeping();
    };
    StartPeriodicLoop(pass, {.Period = kHouseKeepingPeriod}, registry->services_.Clock, registry->stop_.get_token());
  }
  return registry;
}

SolutionEngine::Engine SolutionEngine::GetOrAddEngine(const Session& session,
                                                      const std::shared_ptr<const QdTask>& runner) {
  const Session current = sessions_->FindSession(session.Id).value_or(session);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Engine engine = AwaitEngine(current, runner);
    if (engine->Session() == current) {
      engine->Touch();
      return engine;
    }
    // Callers that hold differing states of a session could retire each other's engines in turn;
    // `kAttempts` bounds that.
    Retire(engine);
  }
  throw PreconditionException("Failed to create user solution engine");
}

SolutionEngine::Engine SolutionEngine::AwaitEngine(const Session& session,
                                                   const std::shared_ptr<const QdTask>& runner) {
  std::unique_lock lock(mutex_);
  if (stop_.stop_requested()) throw ObjectDisposedException("SolutionEngine");
  const auto [place, is_new] = engines_.try_emplace(session.Id);
  const Creation creation = place->second;
  lock.unlock();

  if (is_new) CreateEngine(creation, session, runner);
  return creation.Get();
}

void SolutionEngine::CreateEngine(const Creation& creation, const Session& session,
                                  const std::shared_ptr<const QdTask>& runner) {
  try {
    // Without a thread limit the count returns to the setting: with a reserve of 2 on 16
    // processors, max(0, 2) = 2.
    if (thread_limiter_ && !services_.Settings.IsBackend) thread_limiter_->Update(/*performance_mode=*/false);
    const auto engine = std::make_shared<UserSolutionEngine>(services_, session, runner);
    const std::lock_guard lock(mutex_);
    // `Dispose` requests the stop before it lists the engines under this lock, so a new engine
    // either fails here or is in that list.
    if (stop_.stop_requested()) throw ObjectDisposedException("SolutionEngine");
    creation.TrySetResult(engine);
  } catch (...) {
    const std::lock_guard lock(mutex_);
    // The entry is still this creation's, as `Retire` leaves pending ones alone. Callers already
    // waiting get the exception, and the next one starts afresh.
    engines_.erase(session.Id);
    creation.TrySetException(std::current_exception());
  }
}

void SolutionEngine::Retire(const Engine& engine) {
  {
    const std::lock_guard lock(mutex_);
    const auto place = engines_.find(engine->Session().Id);
    // Another thread may have put a newer engine in its place, which must stay.
    if (place != engines_.end() && EngineOf(place->second) == engine) engines_.erase(place);
  }
  engine->Dispose();
}

SolutionEngine::Engine SolutionEngine::TryGetEngine(const Session& session) const {
  const std::lock_guard lock(mutex_);
  const auto place = engines_.find(session.Id);
  Engine engine = place == engines_.end() ? nullptr : EngineOf(place->second);
  if (engine) engine->Touch();
  return engine;
}

// A snapshot, so that callers can go on to `Retire`, which locks the same non-recursive mutex.
std::vector<SolutionEngine::Engine> SolutionEngine::Engines() const {
  const std::lock_guard lock(mutex_);
  std::vector<Engine> engines;
  for (const auto& [id, creation] : engines_) {
    if (Engine engine = EngineOf(creation)) engines.push_back(std::move(engine));
  }
  return engines;
}

int SolutionEngine::CountSolvers() const {
  int count = 0;
  for (const Engine& engine : Engines()) count += engine->Solvers();
  return count;
}

int SolutionEngine::CountActiveSolvers() const {
  int count = 0;
  for (const Engine& engine : Engines()) count += engine->ActiveSolvers();
  return count;
}

void SolutionEngine::HouseKeeping() {
  for (const Engine& engine : Engines()) {
    const Duration idle = engine->IdleTime();
    // Tested first, as an engine past both limits is to be disposed: with limits of 300 s and 60
    // s, 301 s idle disposes it and 61 s stops it.
    if (idle > services_.Settings.SolutionCancelTimeout) {
      Retire(engine);
    } else if (idle > services_.Settings.SolutionStopTimeout) {
      engine->SetUserMode(SolverMode::Stopped);
    }
  }
}

void SolutionEngine::Dispose() {
  stop_.request_stop();
  for (const Engine& engine : Engines()) Retire(engine);
}

std::string SolutionEngine::ToString() const {
  const std::lock_guard lock(mutex_);
  return ToStringHelper("SolutionEngine").AddNamed("engines", engines_.size()).ToString();
}

}  // namespace quandrel
