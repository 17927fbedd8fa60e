#include "engine/storage/solver_persistence_cache.h"

#include <chrono>

#include "engine/activity/solve_context.h"
#include "engine/storage/format/solution_header.h"
#include "utilities/concurrency/periodic_loop.h"

namespace quandrel {
namespace {

constexpr Duration kRefreshPeriod = std::chrono::minutes(1);

bool IsKept(const CompoundTaskKey& key) { return key.Pure.value_or(true); }

}  // namespace

/// Marks a key as being saved for as long as it lives.
class SolverPersistenceCache::PendingSave {
 public:
  PendingSave(SolverPersistenceCache& cache, const UserKey& key) : cache_(cache), key_(key) {
    const std::lock_guard lock(cache_.mutex_);
    cache_.saving_.insert(key_);
  }
  PendingSave(const PendingSave&) = delete;

  ~PendingSave() {
    const std::lock_guard lock(cache_.mutex_);
    cache_.saving_.erase(cache_.saving_.find(key_));
    cache_.save_ended_.notify_all();
  }

 private:
  SolverPersistenceCache& cache_;
  const UserKey& key_;
};

std::shared_ptr<SolverPersistenceCache> SolverPersistenceCache::Create(SolverDiskStorageService storage,
                                                                       std::shared_ptr<const BackendApiClient> backend,
                                                                       std::shared_ptr<const Clock> clock) {
  auto cache = std::make_shared<SolverPersistenceCache>(std::move(storage), std::move(backend));
  const auto refresh = [weak = std::weak_ptr(cache)] {
    if (const auto alive = weak.lock()) alive->Refresh();
  };
  StartPeriodicLoop(refresh, {.Period = kRefreshPeriod}, std::move(clock), cache->refresh_stop_.get_token());
  return cache;
}

SolverPersistenceCache::SolverPersistenceCache(SolverDiskStorageService storage,
                                               std::shared_ptr<const BackendApiClient> backend)
    : storage_(std::move(storage)), backend_(std::move(backend)) {}

void SolverPersistenceCache::Store(const CompoundTaskKey& key, const CfrViewer& solution) {
  if (!storage_.IsAvailable() || !IsKept(key)) return;
  const UserKey user_key{key, IdUserOf(*solution.GetData().Static->Work())};
  const PendingSave pending(*this, user_key);
  Ready().Wait();  // Else the key might get a second file.

  const std::lock_guard turn(folder_gate_);
  std::unique_lock lock(mutex_);
  std::optional<SolutionMeta> earlier = Find(user_key);
  lock.unlock();
  // A file that another process has deleted is saved anew under the key's own name, as that process would.
  SolutionMeta saved = storage_.Save(solution, key, OnDisk(std::move(earlier))).value();
  lock.lock();
  entries_.insert_or_assign(user_key, std::move(saved));
}

std::optional<SolutionMeta> SolverPersistenceCache::TryGetMeta(const CompoundTaskKey& key,
                                                               const std::optional<Session>& session) const {
  const std::optional<UserKey> user_key = ToUserKey(key, session);
  if (!user_key) return std::nullopt;
  std::unique_lock lock(mutex_);
  if (saving_.contains(*user_key)) return std::nullopt;
  return Find(*user_key);
}

std::optional<SolutionMeta> SolverPersistenceCache::WaitForMeta(const CompoundTaskKey& key,
                                                                const std::optional<Session>& session,
                                                                const std::stop_token& stop) const {
  const std::optional<UserKey> user_key = ToUserKey(key, session);
  if (!user_key) return std::nullopt;
  std::unique_lock lock = WaitForSave(*user_key, stop);
  std::optional<SolutionMeta> meta = Find(*user_key);
  lock.unlock();
  return OnDisk(std::move(meta));
}

std::shared_ptr<const CfrViewer> SolverPersistenceCache::TryRestore(const SolutionMeta& meta,
                                                                    const SolveContext& context,
                                                                    std::shared_ptr<const CfrStatic> cfr_static,
                                                                    const ControlToken& control) const {
  try {
    return storage_.Load(meta, context, std::move(cfr_static), control);
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
    return nullptr;
  }
}

std::shared_ptr<const CfrViewer> SolverPersistenceCache::TryRestore(const CompoundTaskKey& key, const SolverWork& work,
                                                                    std::shared_ptr<const CfrStatic> cfr_static,
                                                                    const ControlToken& control) {
  const std::optional<SolutionMeta> meta = WaitForMeta(key, work.Session(), control.StopToken());
  if (!meta) return nullptr;
  return TryRestore(*meta, {backend_, work.Session(), work.Runner(), work.Settings()}, std::move(cfr_static), control);
}

std::vector<std::pair<CompoundTaskKey, SolutionMeta>> SolverPersistenceCache::ListMetas(
    const std::optional<Session>& session) const {
  std::vector<std::pair<CompoundTaskKey, SolutionMeta>> metas;
  const std::lock_guard lock(mutex_);
  for (const auto& [key, meta] : entries_) {
    if (ToUserKey(key.first, session) == key && !saving_.contains(key)) metas.emplace_back(key.first, meta);
  }
  return metas;
}

bool SolverPersistenceCache::Delete(const CompoundTaskKey& key, const std::optional<Session>& session) {
  const std::optional<UserKey> user_key = ToUserKey(key, session);
  if (!user_key) return false;
  WaitForSave(*user_key, {}).unlock();
  // Read anew: another process sharing the folder may have saved the key since the last listing, and files saved
  // before each key had a name of its own may hold it twice.
  const std::lock_guard turn(folder_gate_);
  return Relist(*user_key);
}

std::string SolverPersistenceCache::ToString() const {
  return ToStringHelper("SolverPersistenceCache").Add(storage_).ToString();
}

auto SolverPersistenceCache::ToUserKey(const CompoundTaskKey& key, const std::optional<Session>& session)
    -> std::optional<UserKey> {
  if (!IsKept(key) || !session || !session->User || !session->User->Email) return std::nullopt;
  return UserKey{key, session->User->IdUser};
}

std::optional<SolutionMeta> SolverPersistenceCache::Find(const UserKey& key) const {
  const auto entry = entries_.find(key);
  return entry == entries_.end() ? std::nullopt : std::optional(entry->second);
}

std::unique_lock<std::mutex> SolverPersistenceCache::WaitForSave(const UserKey& key,
                                                                 const std::stop_token& stop) const {
  Ready().Wait(stop);
  std::unique_lock lock(mutex_);
  if (!save_ended_.wait(lock, stop, [&] { return !saving_.contains(key); })) throw OperationCanceledException();
  return lock;
}

std::optional<SolutionMeta> SolverPersistenceCache::OnDisk(std::optional<SolutionMeta> meta) const {
  return meta && storage_.Holds(*meta) ? std::move(meta) : std::nullopt;
}

void SolverPersistenceCache::Refresh() {
  try {
    const std::lock_guard turn(folder_gate_);
    Relist();
  } catch (...) {
    // What was known stays in force until the next run.
  }
  Ready().TrySetResult();
}

bool SolverPersistenceCache::Relist(const std::optional<UserKey>& doomed) {
  Entries listed;
  bool removed = false;
  for (const SolutionMeta& meta : storage_.ListMetas()) {
    std::optional<UserKey> key = KeyOf(meta);
    if (!key) continue;
    if (key == doomed) {
      storage_.DeleteFile(meta);
      removed = true;
    } else {
      listed.insert_or_assign(std::move(*key), meta);
    }
  }
  const std::lock_guard lock(mutex_);
  entries_.swap(listed);
  return removed;
}

auto SolverPersistenceCache::KeyOf(const SolutionMeta& meta) -> std::optional<UserKey> {
  try {
    return UserKey{ParseStoredKey(meta.CompoundKeyJson), meta.IdUser};
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
    return std::nullopt;  // The file stays, and is passed over at every listing.
  }
}

}  // namespace quandrel
