/*
 * Keeps whole files as immutable strings in one map, guarded by one mutex. A created file gathers
 * its writes in a buffer of its own and enters the map only at commit, by the same put that
 * callers use directly. Opened files share the stored string, so they read without the lock while
 * the map changes.
 */
#include "support/memory_files.h"

#include <algorithm>

namespace quandrel {
namespace {

class MemoryInput final : public IInputFile {
 public:
  MemoryInput(std::shared_ptr<const std::string> bytes, uint64_t number) : bytes_(std::move(bytes)), number_(number) {}

  uint64_t Size() const override { return bytes_->size(); }
  FileStamp Stamp() const override { return {.Size = bytes_->size(), .Inode = number_}; }

  void ReadAt(uint64_t offset, std::span<char> target) const override {
    // Subtracting only after the first test keeps the difference from wrapping, as offset plus
    // length could. With 10 bytes, offset 8 and a target of 4, 4 exceeds the remaining 2 and it
    // throws.
    if (offset > bytes_->size() || target.size() > bytes_->size() - offset) throw IOException("Read past the end");
    std::copy_n(bytes_->data() + offset, target.size(), target.data());
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  uint64_t number_;
};

class CommittingOutput final : public IOutputFile {
 public:
  CommittingOutput(const MemoryFiles& files, std::filesystem::path path) : files_(files), path_(std::move(path)) {}

  void WriteAt(uint64_t offset, std::string_view bytes) override { content_.WriteAt(offset, bytes); }
  void Sync() override {}
  void Commit() override { files_.Put(path_, content_.Bytes()); }

 private:
  // A reference, so the files must outlive each output they create.
  const MemoryFiles& files_;
  const std::filesystem::path path_;
  MemoryOutput content_;
};

}  // namespace

void MemoryFiles::Put(const std::filesystem::path& path, std::string bytes) const {
  const std::lock_guard lock(mutex_);
  // A new string, never an edit of the old one, so open inputs keep their bytes. The new number
  // changes the stamp even when the size stays the same.
  files_[path] = {std::make_shared<const std::string>(std::move(bytes)), ++writes_};
}

std::string MemoryFiles::Get(const std::filesystem::path& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = files_.find(path);
  if (found == files_.end()) throw IOException("No file " + path.string());
  return *found->second.Bytes;
}

std::vector<ListedFile> MemoryFiles::List(const std::filesystem::path& folder) const {
  const std::lock_guard lock(mutex_);
  std::vector<ListedFile> files;
  for (const auto& [path, stored] : files_) {
    if (path.parent_path() == folder) files.push_back({path, MemoryInput(stored.Bytes, stored.Number).Stamp()});
  }
  return files;
}

std::unique_ptr<IInputFile> MemoryFiles::Open(const std::filesystem::path& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = files_.find(path);
  if (found == files_.end()) throw IOException("No file " + path.string());
  return std::make_unique<MemoryInput>(found->second.Bytes, found->second.Number);
}

std::unique_ptr<IOutputFile> MemoryFiles::Create(const std::filesystem::path& path) const {
  return std::make_unique<CommittingOutput>(*this, path);
}

void MemoryFiles::Remove(const std::filesystem::path& path) const {
  const std::lock_guard lock(mutex_);
  files_.erase(path);
}

void MemoryOutput::WriteAt(uint64_t offset, std::string_view bytes) {
  // Grows but never shrinks, and a gap becomes zero bytes: 3 bytes at offset 4 of an empty output
  // make 7.
  if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace quandrel
