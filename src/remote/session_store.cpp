/*
 * Answers session lookups from a shared map and goes to the service for ids it lacks. A lookup
 * passes through GetOrLoad, where the first asker runs Load and later ones wait on its future, and
 * then through the expiry test. The mutex guards both maps and is released around the fetches, so
 * a slow request holds up no other id.
 */
#include "remote/session_store.h"

#include "utilities/failure.h"

namespace quandrel {

std::optional<Session> ClientSessionStore::FindSession(const Guid& id) {
  std::optional<Session> session = GetOrLoad(id);
  // An expired entry gives no session here and no new request either, since its id is already
  // known.
  if (!IsCurrent(session)) return std::nullopt;
  return session;
}

void ClientSessionStore::RegisterSession(const Session& session) {
  const std::lock_guard lock(mutex_);
  known_[session.Id] = session;
}

void ClientSessionStore::RefreshSessions(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // Entries are never erased, so the walk survives what others add while the lock is open.
  for (auto& [id, session] : known_) {
    lock.unlock();
    std::optional<Session> fetched = fetch_(id, stop);
    lock.lock();
    if (IsCurrent(fetched)) session = std::move(fetched);
  }
}

std::optional<Session> ClientSessionStore::GetOrLoad(const Guid& id) {
  std::unique_lock lock(mutex_);
  if (const auto known = known_.find(id); known != known_.end()) return known->second;

  std::packaged_task load([&] { return Load(id); });
  const auto [entry, is_first] = loading_.try_emplace(id, load.get_future());
  // Copied under the lock, because Load erases the entry when it is done.
  const std::shared_future result = entry->second;
  lock.unlock();
  if (is_first) load();
  return result.get();
}

std::optional<Session> ClientSessionStore::Load(const Guid& id) {
  try {
    const std::optional<Session> session = fetch_(id, {});
    const std::lock_guard lock(mutex_);
    known_.try_emplace(id, session);  // One that was registered meanwhile stays.
    loading_.erase(id);
    return session;
  } catch (...) {
    const std::lock_guard lock(mutex_);
    loading_.erase(id);
    // The task stores the exception in the future, so those who wait get it too.
    if (IsCancellation(std::current_exception())) throw;
    return std::nullopt;
  }
}

bool ClientSessionStore::IsCurrent(const std::optional<Session>& session) const {
  return session && session->ActivityDate >= clock_->UtcNow();
}

}  // namespace quandrel
