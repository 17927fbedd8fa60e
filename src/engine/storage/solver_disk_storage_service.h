#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/file_system.h"
#include "engine/storage/solution_meta.h"
#include "utilities/concurrency/control_token.h"
#include "utilities/function_ref.h"
#include "utilities/guid.h"
#include "utilities/time/clock.h"

namespace quandrel {

class BackendApiClient;
class CfrStatic;
class CfrViewer;
struct CompoundTaskKey;
struct SolveContext;

/// What a listing holds of a stored solution: what finds it by its key and shows it in a history, and none of the rest
/// of its header, which `SolverDiskStorageService::ReadMeta` reads again from the file.
struct ListedSolution {
  SolutionMeta Meta;             ///< Without its `CompoundKeyJson`, and with the sums of its exploitability alone.
  Guid Digest;                   ///< Of its key and owner, as `DigestOf` gives it.
  std::optional<Guid> SourceId;  ///< Its key's.
  size_t KeyTextHash = 0;        ///< `std::hash` of the header's `CompoundKeyJson`, as it is written.

  /// None when the header's key cannot be read, and for a key whose `Pure` is false, which is never looked up.
  static std::optional<ListedSolution> Of(const SolutionMeta& meta);
};

/// Tells a key of one owner from every other: keys that are equal have one digest, whatever texts they were read from.
/// The owner is an e-mail address, or, where it is empty, a user's number.
Guid DigestOf(const CompoundTaskKey& key, const std::string& user_email, int id_user);

/// Keeps solutions as ".slv" files in the storage folder. Its calls block, on any thread but a scheduler's.
class SolverDiskStorageService {
 public:
  /// Creates the folder if it can. Without one, nothing is saved or listed.
  explicit SolverDiskStorageService(std::optional<std::string> storage_path,
                                    std::shared_ptr<const IFileSystem> files = IFileSystem::System(),
                                    std::shared_ptr<const Clock> clock = Clock::System());

  /// A copy knows none of the files that this has read: it lists and watches the folder anew, as another process does.
  SolverDiskStorageService(const SolverDiskStorageService& other);
  SolverDiskStorageService& operator=(const SolverDiskStorageService& other);
  SolverDiskStorageService(SolverDiskStorageService&&) = default;
  SolverDiskStorageService& operator=(SolverDiskStorageService&&) = default;
  ~SolverDiskStorageService() = default;

  bool IsAvailable() const { return folder_.has_value(); }

  /// Writes over the listed file `replaced`, or else under the name that its key and user give. Whatever fails, and
  /// whenever the process dies, the path holds either the old solution or the new one. None without a folder.
  std::optional<SolutionMeta> Save(const CfrViewer& solution, const CompoundTaskKey& key,
                                   const std::optional<SolutionMeta>& replaced = std::nullopt) const;

  /// The whole solution, checked. Null when the file is gone, damaged or of an unknown version, or holds another
  /// solution by now; content that does not fit its tree is a failure. `cfr_static` may be null; else it is of the same
  /// task.
  std::shared_ptr<const CfrViewer> Load(const SolutionMeta& meta, const SolveContext& context,
                                        std::shared_ptr<const CfrStatic> cfr_static,
                                        const ControlToken& control = {}) const;

  /// The files that can be loaded, judged by their headers: all of them, however many. It also clears away what killed
  /// saves have left. It reads the folder once, and a file's header only once the file's size, modification time or
  /// inode has changed, one header at a time. What it gives is what the listing keeps to know the files again, shared
  /// rather than copied.
  std::vector<std::shared_ptr<const ListedSolution>> ListMetas() const;

  /// The files that can be loaded and that neither a listing nor a save has read as they are now, such as those that
  /// another process has saved, copied or renamed since the last listing, read as the listing reads them. A file put in
  /// under a name that the listing has met is among them if its stamp has changed. None when what has arrived can no
  /// longer be told; then only a listing finds it. Where the folder is watched it reads no more than what has arrived.
  std::optional<std::vector<std::shared_ptr<const ListedSolution>>> ReadArrivals() const;

  /// Whether `ReadArrivals` reads only what the folder's watch tells: not before the first listing, nor where the
  /// system gives no watch, nor once the watch could no longer tell what arrived, until the next listing.
  bool IsWatched() const;

  /// Counts the changes to what is known of the folder: each file that a listing, a reading of arrivals or a save has
  /// read or found gone. While it stays the same, a listing gives what the one before gave.
  uint64_t ChangeCount() const;

  /// The header of one file, as the listing reads it; none when the file is gone, damaged or of an unknown version.
  std::optional<SolutionMeta> ReadMeta(const std::filesystem::path& path) const;

  /// Whether the listed file's solution was solved with suit symmetry, as its header says: its rows are laid out so,
  /// whatever the settings say today. None when the file is gone, damaged, of an unknown version or holds another key.
  std::optional<bool> ReadSymmetry(const SolutionMeta& meta) const;

  /// Where a save of the key for the user of this address goes when it writes over no listed file. None without a
  /// folder.
  std::optional<std::filesystem::path> PathOf(const CompoundTaskKey& key, const std::string& user_email) const;

  void DeleteFile(const SolutionMeta& meta) const { files_->Remove(meta.Path); }

  /// Whether the listed file can still be opened. Another process may have deleted it.
  bool Holds(const SolutionMeta& meta) const;

  std::string ToString() const;

 private:
  /// What a listing found at a path, a file that is no solution included.
  struct Reading {
    FileStamp Stamp;
    std::shared_ptr<const ListedSolution> Listed;  ///< Null for a file that is no solution.
    uint64_t Listing = 0;                          ///< The last that found it.
  };
  struct Readings {
    /// By the path's text, which is far quicker to compare than a path.
    using ByPath = std::unordered_map<std::string, Reading>;
    std::mutex Mutex;
    ByPath Known;                         ///< As the last listing left it, with the files read or saved since.
    std::unique_ptr<IFolderWatch> Watch;  ///< Null before the first listing, and where the folder cannot be watched.
    uint64_t Listings = 0;
    uint64_t Changes = 0;
  };

  /// Passes over a file that cannot be opened or read; only a cancellation is raised.
  void TryOpen(const std::filesystem::path& path,
               FunctionRef<void(const std::shared_ptr<const IInputFile>&)> read) const;

  /// The reading of an open file.
  static Reading Read(const std::filesystem::path& path, const std::shared_ptr<const IInputFile>& file);

  /// The readings of the files, in their order; none for one that cannot be opened.
  static std::vector<std::optional<Reading>> ReadAll(const std::shared_ptr<const IFileSystem>& files,
                                                     const std::vector<std::filesystem::path>& paths);

  std::optional<std::filesystem::path> folder_;
  std::shared_ptr<const IFileSystem> files_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<Readings> readings_ = std::make_shared<Readings>();
};

}  // namespace quandrel
