/*
 * Wires up one session's engine state so that its publisher upserts history items through the
 * backend under the session's id.
 */
#include "engine/solve/engine_state.h"

#include <utility>

#include "remote/backend_api_client.h"
#include "remote/internal_api_client.h"

namespace quandrel {

// The initializers read members, not the moved-from parameters, so the declaration order matters:
// Services, then Context, then Publisher.
EngineState::EngineState(EngineServices services, quandrel::Session session, std::shared_ptr<const QdTask> runner)
    : Services(std::move(services)),
      Context{Services.Backend, std::move(session), std::move(runner), Services.Settings},
      Publisher(std::make_shared<HistoryPublisher>(
          [backend = Services.Backend, id = Session().Id](const HistoryItemDto& item) {
            backend->Client().UpsertHistoryItem(item, id);
          },
          Services.Clock)) {}

}  // namespace quandrel
