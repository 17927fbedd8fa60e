#pragma once

#include <memory>

#include "domain/settings/settings.h"
#include "domain/user/session.h"
#include "utilities/time/clock.h"

namespace quandrel {

class BackendApiClient;
class MemoryMonitor;
class QdTask;
class QdTaskProvider;
class QuandrelInternalApiClient;
class SolutionEngine;
class ThreadLimiter;
class UserDataStoreProxy;
class UserSolutionEngine;

/// The long-lived services, each made after those it needs and destroyed before them. None is null.
struct Services {
  /// Creates the storage folder and starts every periodic job.
  explicit Services(const QuandrelSettings& settings);

  /// The session's engine, made on first use.
  std::shared_ptr<UserSolutionEngine> EngineOf(const Session& session) const;

  /// Null while the session has no engine.
  std::shared_ptr<UserSolutionEngine> TryGetEngine(const Session& session) const;

  const QuandrelSettings Settings;
  const std::shared_ptr<const quandrel::Clock> Clock;
  const std::shared_ptr<ThreadLimiter> Limiter;
  const std::shared_ptr<QuandrelInternalApiClient> Client;
  const std::shared_ptr<UserDataStoreProxy> UserData;
  const std::shared_ptr<QdTaskProvider> TaskProvider;
  const std::shared_ptr<const QdTask> Runner;  ///< For all sessions, so that they share the thread limit.
  const std::shared_ptr<const BackendApiClient> Backend;
  const std::shared_ptr<SolutionEngine> Engine;
  const std::shared_ptr<MemoryMonitor> Memory;
};

}  // namespace quandrel
