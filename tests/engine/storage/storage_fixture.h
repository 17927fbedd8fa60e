/*
 * Lets storage tests save and load real solver results in a temporary folder while they watch,
 * delay or fail the file work underneath. A wrapper forwards file calls to the system's file
 * system and runs test-supplied hooks ahead of many of them. The fixture solves a task against a
 * local service and returns the key with a viewer, which a test can hand to the storage. That
 * storage is built on the wrapper and a manual clock, so hooks set through the shared pointer take
 * effect inside its calls.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "engine/activity/cfr_viewer.h"
#include "engine/activity/solve_context.h"
#include "engine/storage/solver_disk_storage_service.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "support/local_service.h"
#include "support/manual_clock.h"
#include "support/static_fixture.h"
#include "utilities/concurrency/flow.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {

/// The real files, with a hook that runs, and may throw, before each listing and each step of a save, and hooks before
/// each opening and removal. It counts what is read of them.
class HookedFiles final : public IFileSystem {
  using Path = std::filesystem::path;

 public:
  // Receives the name of the step, such as "List" or "Commit". The default does nothing, because
  // calling an empty std::function would throw.
  std::function<void(std::string_view operation)> Before = [](std::string_view) {};
  std::function<void(const Path& path)> BeforeOpen = [](const Path&) {};
  std::function<void(const Path& path)> BeforeRemove = [](const Path&) {};
  std::atomic<bool> Watches = true;  ///< Else the folder cannot be watched, as where the system refuses a watch.
  // Mutable because reads count through a const reference. The requested size is added before the
  // real read, so a read that throws is counted too.
  mutable std::atomic<uint64_t> BytesRead = 0;

  void CreateFolder(const Path& folder) const override { At("CreateFolder").CreateFolder(folder); }
  std::vector<ListedFile> List(const Path& folder) const override { return At("List").List(folder); }
  std::unique_ptr<IFolderWatch> Watch(const Path& folder) const override {
    return Watches ? real_->Watch(folder) : nullptr;
  }
  // Runs no hook: files removed in here do not reach BeforeRemove.
  void RemoveAbandoned(const Path& folder) const override { real_->RemoveAbandoned(folder); }
  std::unique_ptr<IInputFile> Open(const Path& path) const override {
    // Comes before the real open, so a hook can still replace or delete the file that is about to
    // be opened.
    BeforeOpen(path);
    return std::make_unique<Input>(*this, real_->Open(path));
  }
  void Remove(const Path& path) const override {
    BeforeRemove(path);
    real_->Remove(path);
  }
  std::unique_ptr<IOutputFile> Create(const Path& path) const override {
    return std::make_unique<Output>(*this, At("Create").Create(path));
  }

 private:
  struct Input final : IInputFile {
    Input(const HookedFiles& files, std::unique_ptr<IInputFile> real) : Files(files), Real(std::move(real)) {}

    uint64_t Size() const override { return Real->Size(); }
    FileStamp Stamp() const override { return Real->Stamp(); }
    void ReadAt(uint64_t offset, std::span<char> target) const override {
      Files.BytesRead += target.size();
      Real->ReadAt(offset, target);
    }

    // Not owned: the HookedFiles must outlive the files it opened.
    const HookedFiles& Files;
    std::unique_ptr<IInputFile> Real;
  };

  struct Output final : IOutputFile {
    Output(const HookedFiles& files, std::unique_ptr<IOutputFile> real) : Files(files), Real(std::move(real)) {}

    void WriteAt(uint64_t offset, std::string_view bytes) override { At("WriteAt").WriteAt(offset, bytes); }
    void Sync() override { At("Sync").Sync(); }
    void Commit() override { At("Commit").Commit(); }

    // If the hook throws, the real step is not run. A throw on "Commit", for example, leaves the
    // bytes written but the real file uncommitted.
    IOutputFile& At(std::string_view operation) {
      Files.Before(operation);
      return *Real;
    }

    const HookedFiles& Files;
    std::unique_ptr<IOutputFile> Real;
  };

  const IFileSystem& At(std::string_view operation) const {
    Before(operation);
    return *real_;
  }

  std::shared_ptr<const IFileSystem> real_ = IFileSystem::System();
};

class StorageFixture : public testing::Test {
 protected:
  struct Solved {
    CompoundTaskKey Key;
    std::shared_ptr<const CfrViewer> Viewer;

    const std::shared_ptr<const CfrStatic>& Static() const { return Viewer->GetData().Static; }
  };

  // Runs before the members are destroyed, so flows still at work can use the storage, folder and
  // runner until they end.
  ~StorageFixture() override { WaitForAllFlows(); }

  /// Its file has a few kilobytes.
  static CompoundTaskKey TinyKey() {
    SolverTask task = SmallBettingTask("2c7c9c", "AA,AKs", "KK,QQ");
    task.Roots = {.OutputId = "F:c:c:T:c:c:R", .Runouts = "Td3h"};
    return {.Task = task, .TargetExploitability = "1%"};
  }

  SolveContext ContextOf(int user = 0) const { return ContextOf(service_.SessionOf(user)); }
  SolveContext ContextOf(const Session& session) const { return {backend_, session, runner_, {}}; }

  Solved Solve(const CompoundTaskKey& key, int iterations = 3, int user = 0) const {
    return Solve(key, iterations, service_.SessionOf(user));
  }

  Solved Solve(const CompoundTaskKey& key, int iterations, const Session& session) const {
    const auto work = ContextOf(session).GetWork(*key.Task);
    const KeyBuilder builder{backend_->GetStaticBuilder(work), SolverClarification::Create(key, work)};
    const std::shared_ptr<CfrSolver> solver = builder.CreateSolver();
    while (solver->Revision() < iterations) solver->IterateSlices();
    // Must precede the viewer, which is created from the finished solver.
    solver->Finish({.WithRiverBackup = true});
    // The key comes from the builder, not from the argument, so look results up by the returned
    // one.
    return {builder.ToCompoundTaskKey(), CfrViewer::Create(*solver, builder.Clarification)};
  }

  // Counts direct entries, without descending: two files and a subfolder of five give 3.
  std::ptrdiff_t FileCount() const { return std::distance(std::filesystem::directory_iterator(folder_.Path()), {}); }

  // A file that cannot be opened reads as an empty string.
  static std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  static void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::remove(path);  // Truncating would make some file systems flush.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Declared first because backend_ needs its address; members are built in this order and
  // destroyed in reverse.
  LocalService service_;
  const std::shared_ptr<const BackendApiClient> backend_ =
      std::make_shared<BackendApiClient>(std::make_shared<QuandrelInternalApiClient>(
          service_.Address(), std::make_shared<CurlTransport>(), Clock::System()));
  const std::shared_ptr<const QdTask> runner_ = std::make_shared<QdTask>(ThreadLimit{3});
  TemporaryFolder folder_;
  const std::shared_ptr<HookedFiles> files_ = std::make_shared<HookedFiles>();
  // Drives storage_ alone; backend_ runs on the system clock.
  const std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  const SolverDiskStorageService storage_{folder_.Path().string(), files_, clock_};
};

}  // namespace quandrel
