#pragma once

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/user/session.h"
#include "engine/activity/accessor_provider.h"
#include "engine/history/history_meta.h"
#include "engine/history/history_publisher.h"
#include "engine/history/solution_descriptor.h"
#include "engine/registry/engine_services.h"
#include "engine/solve/calculate_options.h"
#include "utilities/concurrency/completion.h"

namespace quandrel {

class QdTask;
struct EngineState;
struct HistoryItemDto;

/// All that one session has solved or is solving, for any number of threads.
///
/// An entry is named by its record's id; an unknown id raises `KeyNotFoundException` unless an operation says
/// otherwise. A `source` names the calling command, and is kept in the record.
class UserSolutionEngine {
 public:
  struct Relatives {
    std::optional<Guid> SourceId;  ///< The solution inside which the new one starts.
    std::optional<Guid> ParentId;
    std::optional<bool>
        SuitSymmetry;  ///< What the new one is solved with until its solution tells, if not the setting.
  };

  /// Loads the session's history from the internal API, and starts the housekeeping. If the history cannot be listed,
  /// the engine starts without it, and `RequireHistory` tells why.
  UserSolutionEngine(EngineServices services, quandrel::Session session, std::shared_ptr<const QdTask> runner);
  ~UserSolutionEngine() { Dispose(); }

  UserSolutionEngine(const UserSolutionEngine&) = delete;
  UserSolutionEngine& operator=(const UserSolutionEngine&) = delete;

  const Guid& Id() const { return id_; }
  const quandrel::Session& Session() const;

  // Entries.

  /// The entry of this key and day, made and prepared if there is none. If the preparation fails, none is listed.
  Guid AddHistoryRecord(const CompoundTaskKey& key, const std::string& source, const Relatives& relatives = {});
  Guid CreateFolder(std::optional<std::string> name, const std::string& source);

  /// A hand in a folder. It is solved with its key's gaps filled from the folder's settings.
  HistoryRecord AddParsedRecord(const CompoundTaskKey& key, const std::string& source, const Guid& folder);

  /// Marks the record's entry as accessed and prepares it. The entry is made if there is none.
  void RegisterHistoryRecord(const HistoryRecord& record, const std::string& source);

  /// Lists the session's history again if that has failed, and raises the failure, told as the history's, while it
  /// fails. A history too long to list is not asked for again, since it would be sent whole each time. Otherwise it
  /// waits until the records that the listed history lacks have been brought back from the saved solutions.
  void RequireHistory();

  /// Brings in the folder's entries from the internal API, and lists all that it has.
  std::vector<HistoryMeta> LoadFolder(const Guid& folder);
  void ApplyFolderSettings(const Guid& folder, CompoundTaskKey settings);

  /// Snapshots, which never wait for a solver. Lists have the latest `Frozen` first. An id that the history does not
  /// list may be of an entry that another process of the user has made since it was listed: the first asks the
  /// internal API for the user's records, and lists the entry from then on.
  std::optional<HistoryMeta> TryGetHistoryMeta(const Guid& id);
  std::vector<HistoryMeta> GetHistoryMetas() const;
  std::vector<HistoryMeta> GetModifiedHistoryMetas() const;

  // Solves.

  /// Solves the entry now, at the cost of other solves, or brings its solution back. The answer comes once the entry is
  /// prepared, or at once while bet sizes are being chosen; the work goes on in the background.
  SolverStaticDto Calculate(const Guid& id, const std::string& source, const CalculateOptions& options = {});

  /// Queues the entry, or each one of a folder. While no entry is busy or waiting, it calculates instead.
  SolverStaticDto Enqueue(const Guid& id, const std::string& source);

  /// Stops the entry's work without waiting, forgets its solution and takes it out of the queue. False when it had no
  /// live solution.
  bool Abandon(const Guid& id);

  /// Deletes the entry's stored solution, and tells whether there was one. The entry stays, and its solution stays in
  /// memory: asked for again, that is saved again. A file that cannot be removed is refused with the catalogue's
  /// `QD08`, and then nothing has changed.
  bool Delete(const Guid& id);

  /// Whether the entry is being prepared, solved, saved or read back, or waits in the queue, to be solved or to be
  /// opened from its file, or the solution of its key, which its saved solution is the file of, is being solved, saved
  /// or read back for another entry. A deletion would not hold then: the solve saves its file when it ends.
  bool HasSolveUnderWay(const Guid& id) const;

  /// Whether an edit made inside the entry's solution is being solved or queued here, or has its saved solution. Such
  /// an edit shows the rest of the game from it whenever it is opened again, in this process or the next, so that
  /// solution must stay. An edit whose own saved solution was deleted needs it no longer. The saved solutions tell of
  /// the edits that another process sharing the folder has made since this one listed the history: each names the
  /// solution that it starts inside.
  bool HasEdits(const Guid& id) const;

  // Modes.

  /// `Performance`, or the stop mode that was last requested.
  SolverMode Mode() const;

  /// Sets the mode of one solution, and the engine's with it. False when the solution did not change, or has no
  /// activity yet; it then starts in this mode.
  bool SetRequestedMode(const Guid& id, SolverMode mode);

  /// Stops all solutions but that of `spared`, which may be unknown, or resumes all in the mode that was last requested
  /// of one. False, and nothing happens, when the engine is in that state already.
  bool SetUserMode(SolverMode mode, const std::optional<Guid>& spared = std::nullopt);

  // Solutions.

  /// The answer of `view(provider)` about the entry's solution, computed once for each revision of it. `key` stands for
  /// the query's input, and the type of the answer for its kind. Null for an unknown entry and for one that has nothing
  /// to read now, also once the view has been cancelled because its solution was cancelled or replaced meanwhile.
  template <class View, class T = std::invoke_result_t<View&, const ISolverAccessorProvider&>>
  std::shared_ptr<const T> Query(const Guid& id, std::string key, View view) {
    const std::shared_ptr<SolutionDescriptor> solution = TryGetReadySolution(id);
    if (!solution) return nullptr;
    const std::shared_ptr<const ISolverAccessorProvider> provider = solution->ActivityProvider();
    try {
      return solution->Answers().GetOrAddValue(provider->Revision(), std::move(key), [&] { return view(*provider); });
    } catch (...) {
      const bool is_cancelled = Classify(std::current_exception()) == ExceptionKind::Cancellation;
      if (is_cancelled && !IsStillReady(id, *solution)) return nullptr;
      throw;
    }
  }

  int Solvers() const;

  /// Those that are being made, solved or saved.
  int ActiveSolvers() const;

  // Life.

  void Touch();
  Duration IdleTime() const;

  /// Cancels all work without waiting and forgets all entries, for good.
  void Dispose();

  std::string ToString() const;

 private:
  /// What a listing of the history came to.
  struct Listing {
    std::exception_ptr Failure;
    bool IsTooLong = false;  ///< Then it is not listed again.
    Completion<> Recovery;   ///< Of the records that the listed history lacks.
  };

  std::shared_ptr<SolutionDescriptor> TryGetReadySolution(const Guid& id);

  /// Whether `solution` is still the one to read of the entry.
  bool IsStillReady(const Guid& id, const SolutionDescriptor& solution);
  Listing ListHistory() const;
  /// The normalized key of the record `id` that this process does not list, as the internal API lists it; none when it
  /// lists no such record. Read once for each id.
  std::optional<CompoundTaskKey> UnlistedKeyOf(const Guid& id) const;

  /// The user's records as the internal API lists them now; none when they cannot be had.
  std::optional<std::vector<HistoryItemDto>> ListRecords() const;

  /// Lists the entry of the record `id` that this process does not list, as the internal API lists it, and gives it;
  /// null when it lists no such record that could be solved. Then it is asked again for that id only after a wait,
  /// which doubles as for a record that did not land, since the record of an entry that was just made may not have.
  std::shared_ptr<HistoryDescriptor> Learn(const Guid& id);

  /// Of an id that the internal API did not list when it was last asked.
  struct UnknownId {
    Duration Due{};
    Duration Wait = HistoryPublisher::kFirstWait;
  };

  const Guid id_ = Guid::New();
  const std::shared_ptr<EngineState> state_;  ///< The engine's flows share it.
  std::atomic<Duration> last_touch_;
  std::mutex listing_mutex_;
  Listing listing_;  ///< The latest; under `listing_mutex_` once constructed.
  mutable std::mutex unlisted_mutex_;
  mutable std::map<Guid, std::optional<CompoundTaskKey>> unlisted_keys_;  ///< Under `unlisted_mutex_`.
  std::map<Guid, UnknownId> unknown_ids_;                                 ///< Under `unlisted_mutex_`.
};

}  // namespace quandrel
