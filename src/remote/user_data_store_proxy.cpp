/*
 * Joins the client, the session store and a periodic loop. Sessions reach the store through the
 * client's listener or its own fetches, and FindSession reads them there. The loop refreshes them
 * while the clock is before a shared deadline, which ExtendSessionChecks moves.
 */
#include "remote/user_data_store_proxy.h"

#include <chrono>
#include <functional>
#include <utility>

#include "domain/settings/settings.h"
#include "remote/internal_api_client.h"
#include "remote/session_store.h"
#include "utilities/concurrency/periodic_loop.h"

namespace quandrel {

// The store is built from the members client_ and clock_, as the parameters are already moved
// from, so both must stay declared before sessions_.
UserDataStoreProxy::UserDataStoreProxy(std::shared_ptr<QuandrelInternalApiClient> client,
                                       std::shared_ptr<const Clock> clock, const QuandrelSettings& settings)
    : client_(std::move(client)),
      clock_(std::move(clock)),
      sessions_(std::make_shared<ClientSessionStore>(std::bind_front(&QuandrelInternalApiClient::GetSession, client_),
                                                     clock_)),
      check_duration_(std::chrono::floor<DateTime::Ticks>(settings.ClientSessionsInvalidationDuration)) {
  // Weak, because the store owns the client.
  client_->SetSessionListener([weak_sessions = std::weak_ptr(sessions_)](const Session& session) {
    if (const auto sessions = weak_sessions.lock()) sessions->RegisterSession(session);
  });
  StartSessionChecks(settings.ClientSessionsInvalidationCheckPeriod);
}

UserDataStoreProxy::~UserDataStoreProxy() { stop_.request_stop(); }

std::optional<Session> UserDataStoreProxy::FindSession(const Guid& id) const { return sessions_->FindSession(id); }

// Replaces the deadline instead of adding to it: with a duration of 10 minutes, calls at 12:00 and
// 12:04 end the refreshing at 12:14.
void UserDataStoreProxy::ExtendSessionChecks() { *check_deadline_ = clock_->UtcNow().Utc() + check_duration_; }

void UserDataStoreProxy::StartSessionChecks(Duration period) {
  // Captures the shared parts and not the proxy, because a pass may still run after the destructor
  // has returned.
  const auto check = [sessions = sessions_, clock = clock_, deadline = check_deadline_, stop = stop_.get_token()] {
    try {
      if (clock->UtcNow().Utc() < deadline->load()) sessions->RefreshSessions(stop);
    } catch (...) {
      // A request's time-out is a cancellation, and would end the loop for good. Only the stop token may.
    }
  };
  StartPeriodicLoop(check, {.Period = period}, clock_, stop_.get_token());
}

}  // namespace quandrel
