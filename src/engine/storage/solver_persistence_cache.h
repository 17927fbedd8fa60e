#pragma once

#include <atomic>
#include <condition_variable>
#include <limits>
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
  /// process has deleted is found gone when it is opened, or at the folder's next reading. The meta is what the listing
  /// holds (`ListedSolution::Meta`): it has no `CompoundKeyJson`, and of its exploitability only the sums.
  std::optional<SolutionMeta> TryGetMeta(const CompoundTaskKey& key, const std::optional<Session>& session) const;

  /// Adds the files that the folder's watch has told of since, such as those that another process has saved, so that
  /// `TryGetMeta` finds them. It opens no other file, and where the folder is not watched, or the watch can no longer
  /// tell what arrived, it leaves them to the folder's next reading. It waits for no save and no reading of the folder.
  void TakeArrivals() const;

  /// The kept files of the session's user, as `TryGetMeta` finds them. Never waits.
  std::vector<ListedSolution> ListFiles(const std::optional<Session>& session) const;

  /// The digest under which the session's user's file of the key is listed; none where nothing is ever found.
  static std::optional<Guid> DigestOf(const CompoundTaskKey& key, const std::optional<Session>& session);

  /// The key that a listed file holds, read from it; none when it no longer holds the one listed.
  std::optional<CompoundTaskKey> ReadKey(const ListedSolution& listed) const;

  /// Waits for `Ready`, and for a save of the key. The file that the folder's last reading found, if it is still there;
  /// else the one under the key's own name, which another process sharing the folder may have saved since; else one
  /// that has arrived in the folder since its last reading and holds the key, such as the file renamed by hand. A file
  /// found so is known from then on unless a delete ran meanwhile. It reads the whole header of the file that it gives,
  /// and does not read the folder.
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
  /// solution of that entry. The files that have arrived in the folder since its last reading, which another process
  /// sharing it may have saved, are read first; else no file is opened but those found.
  bool HasFileStartingInside(FunctionRef<bool(const Guid&)> is_source, const std::optional<Session>& session,
                             const std::stop_token& stop = {});

  /// Whether the file that `WaitForMeta` finds was solved with suit symmetry. None without one that can be read.
  std::optional<bool> WaitForSymmetry(const CompoundTaskKey& key, const std::optional<Session>& session,
                                      const std::stop_token& stop = {}) const;

  /// Null when the file cannot be loaded; only a cancellation is raised. `cfr_static` may be null.
  std::shared_ptr<const CfrViewer> TryRestore(const SolutionMeta& meta, const SolveContext& context,
                                              std::shared_ptr<const CfrStatic> cfr_static,
                                              const ControlToken& control) const;

  std::shared_ptr<const CfrViewer> TryRestore(const CompoundTaskKey& key, const SolverWork& work,
                                              std::shared_ptr<const CfrStatic> cfr_static,
                                              const ControlToken& control) override;

  /// Deletes the files of the key of the session's user that the folder's last reading found, and the one under the
  /// key's own name, which another process may have saved since, after waiting like `WaitForMeta`. It does not read the
  /// folder, and opens no file but these. False when there is none.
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

  /// The file of a key and owner that the folder's last reading chose, and the others that hold them too. The listing
  /// is never null, and is the one that the folder's reading keeps, so that it is held once.
  struct Files {
    std::shared_ptr<const ListedSolution> Listed;
    std::vector<std::filesystem::path> Duplicates;
  };
  /// By the digest of their key and owner.
  using Entries = std::unordered_map<Guid, Files, boost::hash<Guid>>;

  /// Who may be given a file that names no address, if it was saved at or after `Since`.
  struct Claimant {
    std::string UserEmail;
    DateTime Since;
  };

  /// The digests under which a user's files are found: the user's own, and that of files that name no address.
  struct Lookup {
    Guid Own;
    Guid Unnamed;
    std::string UserEmail;
  };

  /// None for a session that finds nothing.
  static std::optional<std::string> EmailOf(const std::optional<Session>& session);

  /// None where nothing is ever found.
  std::optional<Lookup> ToLookup(const CompoundTaskKey& key, const std::optional<Session>& session) const;

  /// Under `mutex_`. The entry of the user's own files, else that of the user's claimed ones; null for none.
  const Entries::value_type* Find(const Lookup& lookup) const;
  std::optional<SolutionMeta> FindMeta(const Lookup& lookup) const;

  /// Waits for `Ready` and for a save of the key; gives `mutex_` held.
  std::unique_lock<std::mutex> WaitForSave(const Guid& key, const std::stop_token& stop) const;

  /// The file of the lookup among those that have arrived since the folder's last reading, if it is not `gone`.
  std::optional<SolutionMeta> FindArrived(const Lookup& lookup, const SolutionMeta& gone) const;

  void Refresh() const;

  /// Adds the files that have arrived in the folder since its last reading, or reads it again when those cannot be
  /// told. During a delete it leaves them to the folder's next reading.
  void CatchUp() const;

  /// Under `reading_gate_`: the arrivals part of `CatchUp`. False when what arrived can no longer be told.
  bool PutArrivals() const;

  /// Reads the folder into `entries_`. Under `folder_gate_`.
  void Relist() const;

  /// Under `mutex_`: the file is the one chosen for its key and owner, any other that it was is a duplicate.
  void Put(std::shared_ptr<const ListedSolution> listed) const;
  void Erase(const Guid& digest) const;

  /// The full meta of the file at `path`, if it can be read and holds `digest` or `other`.
  std::optional<SolutionMeta> ReadHolding(const std::filesystem::path& path, const Guid& digest,
                                          const std::optional<Guid>& other = std::nullopt) const;

  const SolverDiskStorageService storage_;
  const std::shared_ptr<const BackendApiClient> backend_;
  const DisposableCompletion<> ready_;
  std::stop_source refresh_stop_;
  mutable FairMutex folder_gate_;    ///< Saves, deletes and listings take turns, so that a listing never undoes a save.
  mutable std::mutex reading_gate_;  ///< Listings and the reading of arrivals take turns, without waiting for a save.

  mutable std::mutex mutex_;
  mutable std::condition_variable_any save_ended_;
  mutable Entries entries_;  ///< A lookup adds a file that it finds under the key's own name or among arrivals.
  mutable std::unordered_set<Guid, boost::hash<Guid>> edits_;  ///< Those of `entries_` whose key has a `SourceId`.
  std::unordered_multiset<Guid, boost::hash<Guid>> saving_;    ///< Those that wait for their turn included.
  int deleting_ = 0;                                           ///< Deletes under way.
  uint64_t deleted_ = 0;  ///< Deletes ended. A lookup adds no file that one of these may have removed since.
  std::unordered_map<Guid, std::vector<Claimant>, boost::hash<Guid>> claims_;  ///< By the digest of unnamed files.
  mutable std::atomic<bool> has_unnamed_ = false;  ///< Whether any file listed names no address.
  /// The storage's count when `entries_` was last listed; `kRelist` once they hold what the listing knows nothing of.
  mutable std::atomic<uint64_t> listed_changes_ = kRelist;
  static constexpr uint64_t kRelist = std::numeric_limits<uint64_t>::max();
};

}  // namespace quandrel
