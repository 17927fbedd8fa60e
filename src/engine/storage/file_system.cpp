#include "engine/storage/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "utilities/function_ref.h"
#include "utilities/guid.h"

namespace quandrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryExtension = ".slv-partial";

[[noreturn]] void Fail(std::string_view action, const fs::path& path, int error = errno) {
  throw IOException("Could not " + std::string(action) + " " + path.string() + ": " +
                    std::generic_category().message(error));
}

/// Repeats a system call that one of the host's signals interrupts.
template <class Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

/// A solution tells a user's ranges and play, so a file that is created is its owner's alone, whatever the umask.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

class Descriptor {
 public:
  Descriptor(const fs::path& path, int flags)
      : number_(Uninterrupted([&] { return open(path.c_str(), flags | O_CLOEXEC, kOwnerOnly); })) {
    if (number_ < 0) Fail("open", path);
  }
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  int Number() const { return number_; }

  struct stat Status(const fs::path& path) const {
    struct stat status {};
    if (fstat(number_, &status) != 0) Fail("examine", path);
    return status;
  }

 private:
  int number_;
};

FileStamp StampOf(const struct stat& status) {
  constexpr int64_t kNanoseconds = 1'000'000'000;
  return {.Size = static_cast<uint64_t>(status.st_size),
          .Modified = status.st_mtim.tv_sec * kNanoseconds + status.st_mtim.tv_nsec,
          .Inode = status.st_ino};
}

class InputFile final : public IInputFile {
 public:
  explicit InputFile(fs::path path) : path_(std::move(path)), file_(path_, O_RDONLY) {}

  uint64_t Size() const override { return stamp_.Size; }
  FileStamp Stamp() const override { return stamp_; }

  void ReadAt(uint64_t offset, std::span<char> target) const override {
    while (!target.empty()) {
      const ssize_t count = Uninterrupted([&] { return pread(file_.Number(), target.data(), target.size(), offset); });
      if (count <= 0) Fail("read", path_, count < 0 ? errno : ENODATA);
      target = target.subspan(count);
      offset += count;
    }
  }

 private:
  const fs::path path_;
  const Descriptor file_;
  const FileStamp stamp_ = StampOf(file_.Status(path_));
};

// A writer holds a lock on its temporary file, which the system lifts when the process dies. That is how any process
// tells an abandoned file from one that is still being written.
class OutputFile final : public IOutputFile {
 public:
  explicit OutputFile(fs::path path) : path_(std::move(path)), file_(CreateLocked(temporary_)) {}
  ~OutputFile() override { unlink(temporary_.c_str()); }

  void WriteAt(uint64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t count = Uninterrupted([&] { return pwrite(file_.Number(), bytes.data(), bytes.size(), offset); });
      if (count < 0) Fail("write", path_);
      bytes.remove_prefix(count);
      offset += count;
    }
  }

  void Sync() override {
    if (Uninterrupted([&] { return fsync(file_.Number()); }) != 0) Fail("write", path_);
  }

  void Commit() override {
    const Descriptor folder(path_.parent_path(), O_RDONLY | O_DIRECTORY);
    if (rename(temporary_.c_str(), path_.c_str()) != 0) Fail("replace", path_);
    // The new name lasts only once the folder is on the disk too. Some file systems have no way to ask for that.
    if (Uninterrupted([&] { return fsync(folder.Number()); }) != 0 && errno != EINVAL) Fail("write", path_);
  }

 private:
  static Descriptor CreateLocked(const fs::path& path) {
    while (true) {
      Descriptor file(path, O_WRONLY | O_CREAT | O_EXCL);
      // Where locks do not work, nobody else gets one either.
      Uninterrupted([&] { return flock(file.Number(), LOCK_EX); });
      // Until it was locked, it may have been taken for abandoned.
      if (file.Status(path).st_nlink > 0) return file;
    }
  }

  const fs::path path_;
  const fs::path temporary_ = path_.parent_path() / Guid::New().ToString().append(kTemporaryExtension);
  const Descriptor file_;
};

bool IsTemporary(const fs::path& path) { return path.extension() == kTemporaryExtension; }

/// Calls `found` for each entry of a folder that is not a folder itself (a link to a folder included), then goes into
/// each sub-folder.
void Walk(const fs::path& folder, FunctionRef<void(const fs::path&)> found) {
  std::vector<fs::path> subfolders;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code unreadable;
    if (fs::is_directory(entry->symlink_status(unreadable))) {
      subfolders.push_back(entry->path());
    } else {
      found(entry->path());
    }
  }
  for (const fs::path& subfolder : subfolders) Walk(subfolder, found);
}

/// The events that may bring a file that a listing has not read.
constexpr uint32_t kArrivals = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

class FolderWatch final : public IFolderWatch {
 public:
  /// Null where the system gives no watch, as when a user's limit of them is reached.
  static std::unique_ptr<IFolderWatch> Create(const fs::path& folder) {
    const int number = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (number < 0) return nullptr;
    auto watch = std::make_unique<FolderWatch>(number);
    return watch->Add(folder, nullptr) ? std::move(watch) : nullptr;
  }

  explicit FolderWatch(int number) : number_(number) {}
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() override { close(number_); }

  std::optional<std::vector<fs::path>> Arrivals() override {
    std::vector<fs::path> paths;
    bool is_whole = true;
    alignas(inotify_event) std::array<char, 64 << 10> buffer{};
    for (ssize_t count = 0; (count = Uninterrupted([&] { return read(number_, buffer.data(), buffer.size()); })) > 0;) {
      for (size_t offset = 0; offset < static_cast<size_t>(count);) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + offset, sizeof(event));
        const char* const name = buffer.data() + offset + sizeof(event);
        offset += sizeof(event) + event.len;
        is_whole &= Take(event, event.len > 0 ? name : "", paths);
      }
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) is_whole = false;
    if (is_whole) return paths;
    return std::nullopt;
  }

 private:
  /// Watches a folder and those below it, and puts the files that they hold into `found` unless it is null; false if
  /// any could not be watched or read.
  bool Add(const fs::path& folder, std::vector<fs::path>* found) {
    const int watch = inotify_add_watch(number_, folder.c_str(), kArrivals);
    if (watch < 0) return false;
    folders_.insert_or_assign(watch, folder);
    bool added = true;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      std::error_code unreadable;
      if (fs::is_directory(entry->symlink_status(unreadable))) {
        added &= Add(entry->path(), found);
      } else if (found && !IsTemporary(entry->path()) && entry->is_regular_file(unreadable)) {
        found->push_back(entry->path());
      }
    }
    return added && !error;
  }

  /// False when the event leaves unknown what arrived.
  bool Take(const inotify_event& event, const char* name, std::vector<fs::path>& paths) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) return false;
    const auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return true;
    if ((event.mask & IN_IGNORED) != 0) {
      folders_.erase(folder);
      return true;
    }
    if ((event.mask & (IN_MOVE_SELF | IN_DELETE_SELF)) != 0) return false;
    const fs::path path = folder->second / name;
    // Files may have been put into a new folder before its watch began, so those that it holds once watched arrive.
    if ((event.mask & IN_ISDIR) != 0) return Add(path, &paths);
    if (!IsTemporary(path)) paths.push_back(path);
    return true;
  }

  const int number_;
  std::unordered_map<int, fs::path> folders_;  ///< By their watch.
};

void RemoveUnlessLocked(const fs::path& path) {
  try {
    const Descriptor file(path, O_WRONLY | O_NOFOLLOW);
    if (flock(file.Number(), LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
  } catch (const IOException&) {
    // It is gone already, or not ours to remove.
  }
}

class SystemFiles final : public IFileSystem {
 public:
  void CreateFolder(const fs::path& folder) const override {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) Fail("create", folder, error.value());
  }

  std::vector<ListedFile> List(const fs::path& folder) const override {
    std::vector<ListedFile> files;
    Walk(folder, [&](const fs::path& path) {
      struct stat status {};
      if (IsTemporary(path) || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
      files.push_back({path, StampOf(status)});
    });
    return files;
  }

  std::unique_ptr<IFolderWatch> Watch(const fs::path& folder) const override { return FolderWatch::Create(folder); }

  void RemoveAbandoned(const fs::path& folder) const override {
    Walk(folder, [](const fs::path& path) {
      if (IsTemporary(path)) RemoveUnlessLocked(path);
    });
  }

  std::unique_ptr<IInputFile> Open(const fs::path& path) const override { return std::make_unique<InputFile>(path); }

  std::unique_ptr<IOutputFile> Create(const fs::path& path) const override {
    return std::make_unique<OutputFile>(path);
  }

  void Remove(const fs::path& path) const override {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) Fail("delete", path);
  }
};

}  // namespace

std::shared_ptr<const IFileSystem> IFileSystem::System() { return std::make_shared<SystemFiles>(); }

}  // namespace quandrel
