#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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
#include "utilities/function_ref.h"

namespace quandrel {

/// Knows from memory which solutions each user has on disk, and stores, restores and deletes them. It reads the folder
/// when it is created and every minute after. Any thread but a scheduler's may use it.
///
/// A file is its user's by the e-mail address in its header: the internal API numbers the users of each of its
/// databases anew, so a number names a user within one database only. A file that names no address was saved before
/// files did; it is found only for the user whom `Claim` gives it. A key whose `Pure` is false is never stored or
/// found, and a session without an e-mail address finds nothing.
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

  /// Waits for `Ready`, and for a save of the key. The file that the folder's last reading found, if it is still there;
  /// else the one under the key's own name, which another process sharing the folder may have saved since, and which
  /// is known from then on unless a delete ran meanwhile. It opens no more than these, and does not read the folder.
  std::optional<SolutionMeta> WaitForMeta(const CompoundTaskKey& key, const std::optional<Session>& session,
                                          const std::stop_token& stop = {}) const;

  /// Whether a solution of the key that is saved for the session's user is found again.
  bool Keeps(const CompoundTaskKey& key, const std::optional<Session>& session) const {
    return storage_.IsAvailable() && ToLookup(key, session).has_value();
  }

  /// Whether `WaitForMeta` finds a file.
  bool HasFile(const CompoundTaskKey& key, const std::optional<Session>& session,
               const std::stop_token& stop = {}) const;

  /// Whether the session's user has a file of a key whose `SourceId` names a source: one that starts inside the
  /// solution of that entry. The folder is read again first if it holds a file that its last reading has not read,
  /// which another process sharing it may have saved since; else no file is opened but those found.
  bool HasFileStartingInside(FunctionRef<bool(const Guid&)> is_source, const std::optional<Session>& session,
                             const std::stop_token& stop = {});

  /// Null when the file cannot be loaded; only a cancellation is raised. `cfr_static` may be null.
  std::shared_ptr<const CfrViewer> TryRestore(const SolutionMeta& meta, const SolveContext& context,
                                              std::shared_ptr<const CfrStatic> cfr_static,
                                              const ControlToken& control) const;

  std::shared_ptr<const CfrViewer> TryRestore(const CompoundTaskKey& key, const SolverWork& work,
                                              std::shared_ptr<const CfrStatic> cfr_static,
                                              const ControlToken& control) override;

  /// Deletes the files of the key of the session's user that the folder's last reading found, and the one under the
  /// key's own name, which another process may have saved since, after waiting like `WaitForMeta`. It does not read the
  /// folder. False when there is none.
  bool Delete(const CompoundTaskKey& key, const std::optional<Session>& session);

  /// Gives the session's user those files that name no address, bear the user's number and hold one of the keys, and
  /// were saved no earlier than the key's moment: the user's records, as the internal API lists them, tell that the
  /// user asked for these solutions then. Of users of one number who claim one file, it is the one who asked first's.
  /// Only files that the folder's last reading found are claimed. Never waits.
  void Claim(const std::optional<Session>& session, std::span<const std::pair<CompoundTaskKey, DateTime>> asked);

  std::string ToString() const;

 private:
  class PendingSave;
  class PendingDelete;
  /// A file's owner: the user's e-mail address and 0, or, for a file that names no address, "" and the user's number.
  using Owner = std::pair<std::string, int>;
  using UserKey = std::pair<CompoundTaskKey, Owner>;

  /// The file of a key that the folder's last reading chose, and the others that hold the key too. The meta is never
  /// null, and is the one that the folder's reading keeps, so that a header's text is held once.
  struct Files {
    std::shared_ptr<const SolutionMeta> Meta;
    std::vector<std::filesystem::path> Duplicates;
  };
  using Entries = std::unordered_map<UserKey, Files, boost::hash<UserKey>>;

  /// Who may be given a file that names no address, if it was saved at or after `Since`.
  struct Claimant {
    std::string UserEmail;
    DateTime Since;
  };

  /// The keys under which a user's files are found: the user's own, and that of files that name no address.
  struct Lookup {
    UserKey Own;
    UserKey Unnamed;
  };

  /// The owner that a file with these names has: the address, else the number.
  static Owner OwnerOf(std::string user_email, int id_user);

  /// None for a session that finds nothing.
  static std::optional<std::string> EmailOf(const std::optional<Session>& session);

  /// None where nothing is ever found.
  static std::optional<Lookup> ToLookup(const CompoundTaskKey& key, const std::optional<Session>& session);

  /// Under `mutex_`. The entry of the user's own files, else that of the user's claimed ones; null for none.
  const Entries::value_type* Find(const Lookup& lookup) const;
  std::optional<SolutionMeta> FindMeta(const Lookup& lookup) const;

  /// Waits for `Ready` and for a save of the key; gives `mutex_` held.
  std::unique_lock<std::mutex> WaitForSave(const UserKey& key, const std::stop_token& stop) const;

  /// None when the file can no longer be opened.
  std::optional<SolutionMeta> OnDisk(std::optional<SolutionMeta> meta) const;

  void Refresh();

  /// Whether the folder holds a file that neither its last reading nor a save since has met.
  bool HasUnreadFile() const;

  /// Reads the folder into `entries_`. Under `folder_gate_`.
  void Relist();

  /// None when the header's key cannot be read.
  static std::optional<UserKey> KeyOf(const SolutionMeta& meta);

  /// The meta of the file at `path`, if it can be read and holds `key` or `other`.
  std::optional<SolutionMeta> ReadHolding(const std::filesystem::path& path, const UserKey& key,
                                          const std::optional<UserKey>& other = std::nullopt) const;

  const SolverDiskStorageService storage_;
  const std::shared_ptr<const BackendApiClient> backend_;
  const DisposableCompletion<> ready_;
  std::stop_source refresh_stop_;
  FairMutex folder_gate_;  ///< Saves and refreshes take turns, so that a listing never undoes a save's entry.

  mutable std::mutex mutex_;
  mutable std::condition_variable_any save_ended_;
  mutable Entries entries_;  ///< A lookup adds a file that it finds under the key's own name.
  std::unordered_multiset<UserKey, boost::hash<UserKey>> saving_;  ///< Those that wait for their turn included.
  int deleting_ = 0;                                               ///< Deletes under way.
  uint64_t deleted_ = 0;  ///< Deletes ended. A lookup adds no file that one of these may have removed since.
  std::unordered_map<UserKey, std::vector<Claimant>, boost::hash<UserKey>> claims_;  ///< By the key of unnamed files.
};

}  // namespace quandrel
