#pragma once

#include <memory>
#include <string>

#include "Proto/Domain.pb.h"
#include "domain/task/compound_task_key.h"
#include "engine/activity/cfr_viewer.h"
#include "engine/activity/solve_context.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "support/in_process_service.h"
#include "support/memory_files.h"

namespace quandrel {

/// A spot whose solve is below a river, so that its static data and its file are small.
CompoundTaskKey SmallSpotKey();

/// A small spot, solved and saved once for the process, and a storage that reads any bytes as a file in its folder.
/// One thread at a time.
class SavedSpot {
 public:
  static const SavedSpot& Get();

  /// The file as the storage wrote it: a few kilobytes.
  const std::string& File() const { return file_; }
  const MetaDto& Header() const { return header_; }

  /// Loads the bytes as the engine loads a file that the storage lists, with the spot's static data at hand. Null for
  /// a file that the storage passes over or cannot read; any other refusal is a `Failure`.
  std::shared_ptr<const CfrViewer> Load(std::string bytes) const;

 private:
  SavedSpot();

  std::shared_ptr<InProcessService> service_ = std::make_shared<InProcessService>();
  std::shared_ptr<const MemoryFiles> files_ = std::make_shared<MemoryFiles>();
  SolveContext context_;
  SolverDiskStorageService storage_;
  std::shared_ptr<const CfrStatic> static_;
  std::string file_;
  MetaDto header_;
};

}  // namespace quandrel
