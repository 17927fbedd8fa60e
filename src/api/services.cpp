/*
 * Builds the library's services in a single pass and wires them together, then answers lookups of
 * a session's engine. Each initializer uses members made before it, so the order of declaration in
 * `Services` is the order of start-up. An exception from any step ends the construction, and the
 * services already made are released in reverse.
 */
#include "api/services.h"

#include <filesystem>

#include "domain/settings/host_environment.h"
#include "engine/registry/memory_monitor.h"
#include "engine/registry/solution_engine.h"
#include "engine/registry/thread_limiter.h"
#include "engine/storage/solver_persistence_cache.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "remote/user_data_store_proxy.h"
#include "static/work/qd_task_provider.h"

namespace quandrel {
namespace {

std::shared_ptr<SolverPersistenceCache> OpenStorage(const QuandrelSettings& settings,
                                                    std::shared_ptr<const BackendApiClient> backend) {
  // The storage would go on without its folder, and no solution would ever be saved.
  if (settings.StoragePath) std::filesystem::create_directories(*settings.StoragePath);
  // Without a storage path no folder is made, and the disk service receives the absent path.
  return SolverPersistenceCache::Create(SolverDiskStorageService(settings.StoragePath), std::move(backend));
}

}  // namespace

// The member `Settings` is copied first, and the later initializers read that copy and not the
// parameter. An absent API address becomes an empty text here and does not stop the start.
Services::Services(const QuandrelSettings& settings)
    : Settings(settings),
      Clock(Clock::System()),
      Limiter(std::make_shared<ThreadLimiter>(HostEnvironment::Current().ProcessorCount, Settings.OsThreadReserve)),
      Client(std::make_shared<QuandrelInternalApiClient>(Settings.InternalApiUrl.value_or(""),
                                                         std::make_shared<CurlTransport>(), Clock)),
      UserData(std::make_shared<UserDataStoreProxy>(Client, Clock, Settings)),
      TaskProvider(std::make_shared<QdTaskProvider>(Settings.ThreadLimit)),
      Runner(TaskProvider->CreateQdTask()),
      Backend(std::make_shared<BackendApiClient>(Client)),
      Engine(SolutionEngine::Create({Backend, OpenStorage(Settings, Backend), Clock, Settings}, UserData, Limiter)),
      Memory(std::make_shared<MemoryMonitor>(Settings.MemoryCheckPeriod, Clock)) {}

std::shared_ptr<UserSolutionEngine> Services::EngineOf(const Session& session) const {
  // Every engine is given the same `Runner`, which is how separate sessions come to share one
  // thread limit.
  return Engine->GetOrAddEngine(session, Runner);
}

std::shared_ptr<UserSolutionEngine> Services::TryGetEngine(const Session& session) const {
  return Engine->TryGetEngine(session);
}

}  // namespace quandrel
