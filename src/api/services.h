#pragma once

#include <memory>

#include "domain/settings/settings.h"
#include "utilities/time/clock.h"

namespace quandrel {

class BackendApiClient;
class MemoryMonitor;
class PlatformTuner;
class QdTaskProvider;
class QuandrelInternalApiClient;
class SolutionEngine;
class ThreadLimiter;
class UserDataStoreProxy;

/// The long-lived services, each made after those it needs and destroyed before them. None is null.
struct Services {
  /// Creates the storage folder and starts every periodic job.
  explicit Services(const QuandrelSettings& settings);

  const QuandrelSettings Settings;
  const std::shared_ptr<const quandrel::Clock> Clock;
  const std::shared_ptr<PlatformTuner> Tuner;
  const std::shared_ptr<ThreadLimiter> Limiter;
  const std::shared_ptr<QuandrelInternalApiClient> Client;
  const std::shared_ptr<UserDataStoreProxy> UserData;
  const std::shared_ptr<QdTaskProvider> TaskProvider;
  const std::shared_ptr<const BackendApiClient> Backend;
  const std::shared_ptr<SolutionEngine> Engine;
  const std::shared_ptr<MemoryMonitor> Memory;
};

}  // namespace quandrel
