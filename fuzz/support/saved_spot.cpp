/*
 * Solves a small spot once, saves it to in-memory files through the storage service, and keeps the
 * file's bytes, its header and the static data. Each load then puts the given bytes into the same
 * folder and takes them through the storage's listing, metadata read and load, with the kept
 * context and static data.
 */
#include "support/saved_spot.h"

#include "engine/storage/format/solver_file.h"
#include "remote/backend_api_client.h"
#include "remote/internal_api_client.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "support/sample_work.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

constexpr char kFolder[] = "/solutions";
constexpr int kIterations = 3;

}  // namespace

CompoundTaskKey SmallSpotKey() {
  SolverTask task = SampleTask("2c7c9c", "AA,AKs", "KK,QQ");
  task.Rules = {{.State = RuleState::Bet, .Actions = {"50%"}}, {.State = RuleState::Raise, .Actions = {"allin"}}};
  task.Roots = {.OutputId = "F:c:c:T:c:c:R", .Runouts = "Td3h"};
  return {.Task = task, .TargetExploitability = "1%"};
}

// Built on the first call, which therefore pays for the solve. If the constructor throws, the next
// call runs it again.
const SavedSpot& SavedSpot::Get() {
  static const SavedSpot spot;
  return spot;
}

SavedSpot::SavedSpot()
    : context_{std::make_shared<BackendApiClient>(
                   std::make_shared<QuandrelInternalApiClient>("http://service", service_, Clock::System())),
               service_->Caller(), std::make_shared<QdTask>(ThreadLimit{1}), QuandrelSettings::Default()},
      storage_(kFolder, files_, Clock::System()) {
  const CompoundTaskKey key = SmallSpotKey();
  const auto work = context_.GetWork(*key.Task);
  const KeyBuilder builder{context_.Backend->GetStaticBuilder(work), SolverClarification::Create(key, work)};
  const std::shared_ptr<CfrSolver> solver = builder.CreateSolver();
  while (solver->Revision() < kIterations) solver->IterateSlices();
  solver->Finish({.WithRiverBackup = true});
  const auto viewer = CfrViewer::Create(*solver, builder.Clarification);
  static_ = viewer->GetData().Static;

  const std::optional<SolutionMeta> saved = storage_.Save(*viewer, builder.ToCompoundTaskKey(), std::nullopt);
  // value() throws if nothing was saved, and the uses of saved-> below rely on that.
  file_ = files_->Get(saved.value().Path);
  // Read from the stored file, so it must come before the removal.
  header_ = SolverFile(files_->Open(saved->Path)).Header();
  // Leaves the folder empty, so that the first entry listed in Load can only be the input.
  files_->Remove(saved->Path);
}

std::shared_ptr<const CfrViewer> SavedSpot::Load(std::string bytes) const {
  const std::filesystem::path path = std::filesystem::path(kFolder) / "input.slv";
  files_->Put(path, std::move(bytes));  // In place of the one before.
  const std::vector<std::shared_ptr<const ListedSolution>> listed = storage_.ListMetas();
  // What a listing holds lacks the key's text, which a load compares with the file's.
  const std::optional<SolutionMeta> meta = listed.empty() ? std::nullopt : storage_.ReadMeta(listed.front()->Meta.Path);
  if (!meta) return nullptr;
  return storage_.Load(*meta, context_, static_, {});
}

}  // namespace quandrel
