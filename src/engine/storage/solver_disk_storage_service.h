#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/file_system.h"
#include "engine/storage/solution_meta.h"
#include "utilities/concurrency/control_token.h"
#include "utilities/function_ref.h"
#include "utilities/time/clock.h"

namespace quandrel {

class BackendApiClient;
class CfrStatic;
class CfrViewer;
struct CompoundTaskKey;
struct SolveContext;

/// Keeps solutions as ".slv" files in the storage folder. Its calls block, on any thread but a scheduler's.
class SolverDiskStorageService {
 public:
  /// Creates the folder if it can. Without one, nothing is saved or listed.
  explicit SolverDiskStorageService(std::optional<std::string> storage_path,
                                    std::shared_ptr<const IFileSystem> files = IFileSystem::System(),
                                    std::shared_ptr<const Clock> clock = Clock::System());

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
  /// saves have left. A file is read again only once its stamp has changed, and one header is held at a time. The metas
  /// are those that the listing keeps to know the files again, shared rather than copied.
  std::vector<std::shared_ptr<const SolutionMeta>> ListMetas() const;

  /// The folder's files that no listing has read yet, such as those that another process has saved since the last one.
  /// It opens none of them.
  std::vector<std::filesystem::path> ListUnread() const;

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
    std::shared_ptr<const SolutionMeta> Meta;
  };
  struct Readings {
    using ByPath = std::map<std::filesystem::path, Reading>;
    std::mutex Mutex;
    ByPath Known;  ///< As the last listing left it.
  };

  /// Passes over a file that cannot be opened or read; only a cancellation is raised.
  void TryOpen(const std::filesystem::path& path,
               FunctionRef<void(const std::shared_ptr<const IInputFile>&)> read) const;

  std::optional<std::filesystem::path> folder_;
  std::shared_ptr<const IFileSystem> files_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<Readings> readings_ = std::make_shared<Readings>();  ///< Shared by copies, which list one folder.
};

}  // namespace quandrel
