#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "utilities/failure.h"

namespace quandrel {

/// A file could not be read or written, or does not hold what it should.
struct IOException : Failure {
  using Failure::Failure;
};

/// What tells one content of a path from another without reading it: a file whose stamp is the same has not been
/// written since.
struct FileStamp {
  uint64_t Size = 0;
  int64_t Modified = 0;  ///< In nanoseconds since the epoch.
  uint64_t Inode = 0;

  bool operator==(const FileStamp&) const = default;
};

/// A file that a listing found, as it was then.
struct ListedFile {
  std::filesystem::path Path;
  FileStamp Stamp;
};

/// Tells what has been put into a folder and its sub-folders since it was made, without reading the folder.
class IFolderWatch {
 public:
  virtual ~IFolderWatch() = default;

  /// The paths that a file has been created at, written at or moved to since the last call, any number of times each,
  /// those in a folder made or moved in since included; none when that can no longer be told, such as when more changed
  /// than the system kept count of. Never waits.
  virtual std::optional<std::vector<std::filesystem::path>> Arrivals() = 0;
};

/// A file open for reading. It keeps its content when its name is removed or given to another file.
class IInputFile {
 public:
  virtual ~IInputFile() = default;

  virtual uint64_t Size() const = 0;

  /// As it was when it was opened.
  virtual FileStamp Stamp() const = 0;

  /// Fills all of `target`, or fails.
  virtual void ReadAt(uint64_t offset, std::span<char> target) const = 0;
};

/// The next content of a path. Until `Commit` it lies in a temporary file, which goes when this object does.
class IOutputFile {
 public:
  virtual ~IOutputFile() = default;

  virtual void WriteAt(uint64_t offset, std::string_view bytes) = 0;

  /// Returns once all that was written is on the disk.
  virtual void Sync() = 0;

  /// Puts the file at its path in one step, in place of any other.
  virtual void Commit() = 0;
};

/// The files of the solution storage, for any thread. A failure is an `IOException`.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  /// The machine's own.
  static std::shared_ptr<const IFileSystem> System();

  /// With any missing parents.
  virtual void CreateFolder(const std::filesystem::path& folder) const = 0;

  /// The files of a folder, then those of each sub-folder. It passes over temporary files and links to folders, and
  /// opens none of them. A folder that cannot be read counts as empty.
  virtual std::vector<ListedFile> List(const std::filesystem::path& folder) const = 0;

  /// Watches a folder and its sub-folders from now on; null where the system cannot.
  virtual std::unique_ptr<IFolderWatch> Watch(const std::filesystem::path& folder) const = 0;

  /// Removes the temporary files, in and below a folder, whose writers have died. It never fails.
  virtual void RemoveAbandoned(const std::filesystem::path& folder) const = 0;

  virtual std::unique_ptr<IInputFile> Open(const std::filesystem::path& path) const = 0;
  virtual std::unique_ptr<IOutputFile> Create(const std::filesystem::path& path) const = 0;

  /// A missing file is no failure.
  virtual void Remove(const std::filesystem::path& path) const = 0;
};

}  // namespace quandrel
