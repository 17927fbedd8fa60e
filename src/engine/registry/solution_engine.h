#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "domain/user/session.h"
#include "engine/registry/engine_services.h"
#include "utilities/concurrency/completion.h"

namespace quandrel {

class QdTask;
class ThreadLimiter;
class UserDataStoreProxy;
class UserSolutionEngine;

/// The engines of all sessions, for any number of threads.
class SolutionEngine : public std::enable_shared_from_this<SolutionEngine> {
 public:
  using Engine = std::shared_ptr<UserSolutionEngine>;

  /// `sessions` knows each session's latest state. `thread_limiter` may be null. Under `IsBackend`, idle engines are
  /// stopped after `SolutionStopTimeout` and disposed after `SolutionCancelTimeout`.
  static std::shared_ptr<SolutionEngine> Create(EngineServices services,
                                                std::shared_ptr<const UserDataStoreProxy> sessions,
                                                std::shared_ptr<ThreadLimiter> thread_limiter = nullptr);
  ~SolutionEngine() { Dispose(); }

  const Guid& Id() const { return id_; }

  /// The session's engine, touched. It is made on first use, once for all who ask meanwhile, and again whenever the
  /// session has changed in any way. A failure to make it is not remembered.
  Engine GetOrAddEngine(const Session& session, const std::shared_ptr<const QdTask>& runner);

  /// The same, or null while there is none. Never waits.
  Engine TryGetEngine(const Session& session) const;

  /// Over all sessions.
  int CountSolvers() const;
  int CountActiveSolvers() const;

  /// Disposes every engine. No more are made.
  void Dispose();

  std::string ToString() const;

 private:
  using Creation = Completion<Engine>;

  SolutionEngine(EngineServices services, std::shared_ptr<const UserDataStoreProxy> sessions,
                 std::shared_ptr<ThreadLimiter> thread_limiter);

  Engine AwaitEngine(const Session& session, const std::shared_ptr<const QdTask>& runner);
  void CreateEngine(const Creation& creation, const Session& session, const std::shared_ptr<const QdTask>& runner);
  void Retire(const Engine& engine);
  std::vector<Engine> Engines() const;
  void HouseKeeping();

  const Guid id_ = Guid::New();
  const EngineServices services_;
  const std::shared_ptr<const UserDataStoreProxy> sessions_;
  const std::shared_ptr<ThreadLimiter> thread_limiter_;
  std::stop_source stop_;

  mutable std::mutex mutex_;
  std::map<Guid, Creation> engines_;  ///< Pending or successful.
};

}  // namespace quandrel
