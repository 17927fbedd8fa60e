#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "domain/user/session.h"
#include "utilities/time/clock.h"

namespace quandrel {

/// The latest state of every session seen, so that resolving a session id normally costs no request. For any thread.
class ClientSessionStore {
 public:
  /// Asks the service for a session.
  using Fetch = std::function<std::optional<Session>(const Guid& id, std::stop_token)>;

  ClientSessionStore(Fetch fetch, std::shared_ptr<const Clock> clock)
      : fetch_(std::move(fetch)), clock_(std::move(clock)) {}

  /// The session, unless it has expired or the service does not give it. An id that is not known yet is fetched, once
  /// for all who ask meanwhile. Only a time-out of that fetch is raised, and no failure of it is remembered.
  std::optional<Session> FindSession(const Guid& id);

  /// Takes this as the session's latest state, even when it has expired.
  void RegisterSession(const Session& session);

  /// Fetches the known sessions again, one by one, and keeps the answers that are current. The first failure ends
  /// the pass and is raised.
  void RefreshSessions(std::stop_token stop);

 private:
  std::optional<Session> GetOrLoad(const Guid& id);
  std::optional<Session> Load(const Guid& id);
  bool IsCurrent(const std::optional<Session>& session) const;

  const Fetch fetch_;
  const std::shared_ptr<const Clock> clock_;

  std::mutex mutex_;
  std::map<Guid, std::optional<Session>> known_;  ///< Absent where the service answered without a session.
  std::map<Guid, std::shared_future<std::optional<Session>>> loading_;
};

}  // namespace quandrel
