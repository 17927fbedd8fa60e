#pragma once

#include <functional>
#include <memory>

#include "domain/settings/settings.h"
#include "utilities/memory_metrics.h"
#include "utilities/time/clock.h"

namespace quandrel {

class BackendApiClient;
class SolverPersistenceCache;

/// What the engines of all sessions share. No pointer is null.
struct EngineServices {
  std::shared_ptr<const BackendApiClient> Backend;
  std::shared_ptr<SolverPersistenceCache> PersistenceCache;
  std::shared_ptr<const quandrel::Clock> Clock;
  QuandrelSettings Settings;
  std::function<MemoryMetrics()> ReadMemory = MemoryMetrics::Get;  ///< Tells whether a solve fits.
};

}  // namespace quandrel
