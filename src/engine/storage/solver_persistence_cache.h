#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "domain/task/compound_task_key.h"
#include "domain/user/session.h"
#include "engine/activity/solution_store.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "utilities/concurrency/completion.h"
#include "utilities/concurrency/fair_mutex.h"

namespace quandrel {

/// Knows from memory which solutions each user has on disk, and stores, restores and deletes them. It reads the folder
/// when it is created and every minute after. Any thread but a scheduler's may use it.
///
/// A key whose `Pure` is false is never stored or found, and a session without an e-mail address finds nothing.
class SolverPersistenceCache final : public ISolutionStore {
 public:
  /// `backend` builds the static data of a solution that is restored by its key.
  static std::shared_ptr<SolverPersistenceCache> Create(SolverDiskStorageService storage,
                                                        std::shared_ptr<const BackendApiClient> backend,
                                                        std::shared_ptr<const Clock> clock = Clock::System());

  /// Only for `Create`.
  SolverPersistenceCache(SolverDiskStorageService storage, std::shared_ptr<const BackendApiClient> backend);
  ~SolverPersistenceCache() override { refresh_stop_.request_stop(); }

  /// Completes, never with a failure, when the folder has been read once.
  const Completion<>& Ready() const { return ready_.Source(); }

  /// Saves run one at a time, and a key keeps its file. A failed save leaves the earlier solution in force.
  void Store(const CompoundTaskKey& key, const CfrViewer& solution) override;

  /// Never waits, and opens no file: none also before `Ready`, and while the key is being saved. A file that another
  /// process has deleted is found gone when it is opened, or at the folder's next reading.
  std::optional<SolutionMeta> TryGetMeta(const CompoundTaskKey& key, const std::optional<Session>& session) const;

  /// The kept files of the session's user, by key, as `TryGetMeta` finds them. Never waits.
  std::vector<std::pair<CompoundTaskKey, SolutionMeta>> ListMetas(const std::optional<Session>& session) const;

  /// Waits for `Ready`, and for a save of the key. None when the file is gone; this opens it to see.
  std::optional<SolutionMeta> WaitForMeta(const CompoundTaskKey& key, const std::optional<Session>& session,
                                          const std::stop_token& stop = {}) const;

  /// Null when the file cannot be loaded; only a cancellation is raised. `cfr_static` may be null.
  std::shared_ptr<const CfrViewer> TryRestore(const SolutionMeta& meta, const SolveContext& context,
                                              std::shared_ptr<const CfrStatic> cfr_static,
                                              const ControlToken& control) const;

  std::shared_ptr<const CfrViewer> TryRestore(const CompoundTaskKey& key, const SolverWork& work,
                                              std::shared_ptr<const CfrStatic> cfr_static,
                                              const ControlToken& control) override;

  /// Deletes every file of the key of the session's user that the folder holds now, after waiting like `WaitForMeta`,
  /// and reads the folder anew. False when there is none.
  bool Delete(const CompoundTaskKey& key, const std::optional<Session>& session);

  std::string ToString() const;

 private:
  class PendingSave;
  using UserKey = std::pair<CompoundTaskKey, int>;
  using Entries = std::unordered_map<UserKey, SolutionMeta, boost::hash<UserKey>>;

  /// None where nothing is ever found.
  static std::optional<UserKey> ToUserKey(const CompoundTaskKey& key, const std::optional<Session>& session);

  /// Under `mutex_`.
  std::optional<SolutionMeta> Find(const UserKey& key) const;

  /// Waits for `Ready` and for a save of the key; gives `mutex_` held.
  std::unique_lock<std::mutex> WaitForSave(const UserKey& key, const std::stop_token& stop) const;

  /// None when the file can no longer be opened.
  std::optional<SolutionMeta> OnDisk(std::optional<SolutionMeta> meta) const;

  void Refresh();

  /// Reads the folder into `entries_`, removing the files of `doomed` instead. Gives whether it removed any. Under
  /// `folder_gate_`.
  bool Relist(const std::optional<UserKey>& doomed = std::nullopt);

  /// None when the header's key cannot be read.
  static std::optional<UserKey> KeyOf(const SolutionMeta& meta);

  const SolverDiskStorageService storage_;
  const std::shared_ptr<const BackendApiClient> backend_;
  const DisposableCompletion<> ready_;
  std::stop_source refresh_stop_;
  FairMutex folder_gate_;  ///< Saves and refreshes take turns, so that a listing never undoes a save's entry.

  mutable std::mutex mutex_;
  mutable std::condition_variable_any save_ended_;
  Entries entries_;
  std::unordered_multiset<UserKey, boost::hash<UserKey>> saving_;  ///< Those that wait for their turn included.
};

}  // namespace quandrel
