#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/storage/file_system.h"

namespace quandrel {

/// Files that live in memory, in one flat folder. A file that is written appears whole at its commit.
class MemoryFiles final : public IFileSystem {
 public:
  void Put(const std::filesystem::path& path, std::string bytes) const;
  std::string Get(const std::filesystem::path& path) const;

  void CreateFolder(const std::filesystem::path&) const override {}
  std::vector<ListedFile> List(const std::filesystem::path& folder) const override;
  std::unique_ptr<IFolderWatch> Watch(const std::filesystem::path&) const override { return nullptr; }
  void RemoveAbandoned(const std::filesystem::path&) const override {}
  std::unique_ptr<IInputFile> Open(const std::filesystem::path& path) const override;
  std::unique_ptr<IOutputFile> Create(const std::filesystem::path& path) const override;
  void Remove(const std::filesystem::path& path) const override;

 private:
  struct Stored {
    std::shared_ptr<const std::string> Bytes;
    uint64_t Number = 0;  ///< Of the write, as an inode tells one file from another.
  };

  mutable std::mutex mutex_;
  mutable std::map<std::filesystem::path, Stored> files_;
  mutable uint64_t writes_ = 0;
};

/// Collects what is written to it.
class MemoryOutput final : public IOutputFile {
 public:
  void WriteAt(uint64_t offset, std::string_view bytes) override;
  void Sync() override {}
  void Commit() override {}

  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quandrel
