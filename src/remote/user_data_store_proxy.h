#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>

#include "domain/user/session.h"
#include "utilities/time/clock.h"

namespace quandrel {

class ClientSessionStore;
class QuandrelInternalApiClient;
struct QuandrelSettings;

/// The library's way to users' sessions and stored data, for any thread. It learns the session of every reply that the
/// client gets, and while the host asks for it, fetches all known sessions again periodically.
class UserDataStoreProxy {
 public:
  /// Becomes the client's session listener and starts the periodic check.
  UserDataStoreProxy(std::shared_ptr<QuandrelInternalApiClient> client, std::shared_ptr<const Clock> clock,
                     const QuandrelSettings& settings);

  /// Stops the check without waiting for it. The client goes on working.
  ~UserDataStoreProxy();

  UserDataStoreProxy(const UserDataStoreProxy&) = delete;
  UserDataStoreProxy& operator=(const UserDataStoreProxy&) = delete;

  /// Has the operations on stored data.
  const QuandrelInternalApiClient& Client() const { return *client_; }

  /// See `ClientSessionStore::FindSession`.
  std::optional<Session> FindSession(const Guid& id) const;

  /// Lets the check refresh the sessions for `ClientSessionsInvalidationDuration` from now on.
  void ExtendSessionChecks();

 private:
  using Deadline = std::atomic<DateTime::TimePoint>;

  void StartSessionChecks(Duration period);

  const std::shared_ptr<QuandrelInternalApiClient> client_;
  const std::shared_ptr<const Clock> clock_;
  const std::shared_ptr<ClientSessionStore> sessions_;
  const std::shared_ptr<Deadline> check_deadline_ = std::make_shared<Deadline>(DateTime().Utc());
  const DateTime::Ticks check_duration_;
  std::stop_source stop_;
};

}  // namespace quandrel
