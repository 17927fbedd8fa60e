#include "engine/storage/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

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

void AddFiles(const fs::path& folder, std::vector<fs::path>& files) {
  std::vector<fs::path> subfolders;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code unreadable;
    if (entry->is_regular_file(unreadable)) files.push_back(entry->path());
    if (fs::is_directory(entry->symlink_status(unreadable))) subfolders.push_back(entry->path());
  }
  for (const fs::path& subfolder : subfolders) AddFiles(subfolder, files);
}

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

  std::vector<fs::path> List(const fs::path& folder) const override {
    std::vector<fs::path> files;
    AddFiles(folder, files);
    std::erase_if(files, IsTemporary);
    return files;
  }

  void RemoveAbandoned(const fs::path& folder) const override {
    std::vector<fs::path> files;
    AddFiles(folder, files);
    for (const fs::path& path : files) {
      if (IsTemporary(path)) RemoveUnlessLocked(path);
    }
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
