#include "engine/storage/solver_disk_storage_service.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <boost/uuid/name_generator_sha1.hpp>
#include <fmt/format.h>

#include "Proto/Domain.pb.h"
#include "domain/json/dto.h"
#include "domain/task/compound_task_key.h"
#include "domain/task/compound_task_key_dto.h"
#include "engine/activity/solve_context.h"
#include "engine/storage/format/solution_assembler.h"
#include "engine/storage/format/solution_header.h"
#include "engine/storage/format/solver_file.h"
#include "remote/backend_api_client.h"
#include "remote/binary_reply.h"
#include "solver/exploitability/exploitability.h"
#include "static/work/solver_clarification.h"
#include "utilities/concurrency/flow.h"
#include "utilities/guid.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

constexpr char kExtension[] = ".slv";

/// The name of a new file follows from its key and owner, so that processes that share the folder give one key one
/// file: a second save of it takes the place of the first. The owner is the user's e-mail address; files that named
/// none were named after the user's number, which is their own only within one database of the internal API.
Guid NameGuidOf(std::string_view owner, std::string_view compound_key_json) {
  // Any fixed identifier serves; changing it would give the keys of the files already saved a second name.
  constexpr boost::uuids::uuid kNamespace = {0x5b, 0x0e, 0x8a, 0x31, 0x6c, 0x42, 0x4d, 0x7f,
                                             0x9a, 0x13, 0x2e, 0xc4, 0x71, 0x58, 0xd0, 0x96};
  const std::string text = fmt::format("{}\n{}", owner, compound_key_json);
  return Guid{boost::uuids::name_generator_sha1(kNamespace)(text.data(), text.size())};
}

std::string NameOf(std::string_view owner, std::string_view compound_key_json) {
  return NameGuidOf(owner, compound_key_json).ToString();
}

/// How a user's e-mail address stands in the names of the user's files: as it is when it holds an '@', as every real
/// address does and no number does, so that the files already saved keep their names. Any other text, such as "1", is
/// marked, so that its names never coincide with those of the user of that number's files of the earlier kind.
std::string AddressInNames(std::string_view user_email) {
  return user_email.find('@') == std::string_view::npos ? fmt::format("address:{}", user_email)
                                                        : std::string(user_email);
}

std::string OwnerInNames(const std::string& user_email, int id_user) {
  return user_email.empty() ? std::to_string(id_user) : AddressInNames(user_email);
}

std::string NameOf(const MetaDto& header) {
  return NameOf(OwnerInNames(header.useremail(), header.iduser()), header.compoundkeyjson());
}

/// None for a file of a version or kind that this build does not read.
std::optional<SolutionMeta> MetaOf(const SolverFile& file, const std::filesystem::path& path, bool sums_only = false) {
  if (!IsSupportedFile(file.Header())) return std::nullopt;
  return ToSolutionMeta(file.Header(), path, file.Size(), sums_only);
}

/// The rows of a file are those of its own suit symmetry, whatever the settings say today.
std::shared_ptr<const CfrStatic> GetStatic(const MetaDto& header, const CompoundTaskKey& key,
                                           const SolveContext& context, std::shared_ptr<const CfrStatic> at_hand,
                                           const ControlToken& control) {
  if (at_hand && at_hand->Work()->SuitSymmetry().has_value() == header.withsymmetry()) return at_hand;
  const auto work = context.GetWork(Preconditions::NotNull(key.Task, "key.Task"));
  return context.Backend->BuildStatic(work->ApplySuitSymmetry(header.withsymmetry()), control);
}

std::shared_ptr<const CfrViewer> Restore(const SolverFile& file, const SolutionMeta& meta, const SolveContext& context,
                                         std::shared_ptr<const CfrStatic> at_hand, const ControlToken& control) {
  FrameReader frames(file.OpenPayload());
  const CompoundTaskKey key = ParseStoredKey(meta.CompoundKeyJson);
  const auto cfr_static = GetStatic(file.Header(), key, context, std::move(at_hand), control);
  Preconditions::Equal(meta.TreeSize, cfr_static->Tree().Count(), "TreeSize");

  SolutionAssembler assembler(cfr_static, SolverClarification::Create(key, cfr_static->Work()), control);
  std::atomic<int64_t> applied = 0;
  frames.ReadAll(*context.Runner, control, [&](const SolverFrameDto& frame) {
    assembler.Apply(frame);
    if (frame.ByteSizeLong() > 0) ++applied;  // Not the empty one that ends the file.
  });
  CfrViewer::Data solution = assembler.Finish();
  // Each frame read is a change to what the solution shows, as each iteration is to a solve.
  solution.Revision = applied;
  solution.Exploitability = meta.Exploitability;
  solution.Time = meta.Time;
  return CfrViewer::CreateFromData(std::move(solution));
}

}  // namespace

std::optional<ListedSolution> ListedSolution::Of(const SolutionMeta& meta) {
  std::optional<CompoundTaskKey> key;
  try {
    key = ParseStoredKey(meta.CompoundKeyJson);
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
    return std::nullopt;  // The file stays, and is passed over at every listing.
  }
  if (!key->Pure.value_or(true)) return std::nullopt;  // Never looked up.
  ListedSolution listed{.Meta = meta,
                        .Digest = DigestOf(*key, meta.UserEmail, meta.IdUser),
                        .SourceId = key->SourceId,
                        .KeyTextHash = std::hash<std::string_view>()(meta.CompoundKeyJson)};
  listed.Meta.CompoundKeyJson = std::string();
  if (meta.Exploitability) {
    listed.Meta.Exploitability = std::make_shared<const Exploitability>(meta.Exploitability->WithoutPockets());
  }
  return listed;
}

Guid DigestOf(const CompoundTaskKey& key, const std::string& user_email, int id_user) {
  // Written from its members, as the record that it was read from may spell them otherwise.
  return NameGuidOf(OwnerInNames(user_email, id_user), ToJsonText(key.DeepClone().ToDto()));
}

SolverDiskStorageService::SolverDiskStorageService(std::optional<std::string> storage_path,
                                                   std::shared_ptr<const IFileSystem> files,
                                                   std::shared_ptr<const Clock> clock)
    : files_(std::move(files)), clock_(std::move(clock)) {
  if (!storage_path) return;
  // The host may change its working directory later.
  folder_ = std::filesystem::absolute(storage_path->empty() ? "." : *storage_path);
  try {
    files_->CreateFolder(*folder_);
  } catch (const IOException&) {
    // Solving works without it. Each save tries again, and reports the failure.
  }
}

SolverDiskStorageService::SolverDiskStorageService(const SolverDiskStorageService& other)
    : folder_(other.folder_), files_(other.files_), clock_(other.clock_) {}

SolverDiskStorageService& SolverDiskStorageService::operator=(const SolverDiskStorageService& other) {
  if (this == &other) return *this;
  folder_ = other.folder_;
  files_ = other.files_;
  clock_ = other.clock_;
  readings_ = std::make_shared<Readings>();
  return *this;
}

std::optional<SolutionMeta> SolverDiskStorageService::Save(const CfrViewer& solution, const CompoundTaskKey& key,
                                                           const std::optional<SolutionMeta>& replaced) const {
  if (!folder_) return std::nullopt;
  MetaDto header = BuildHeader(solution.GetData(), key, "", clock_->UtcNow());
  header.set_name(replaced ? replaced->Name : NameOf(header));
  const std::filesystem::path path = replaced ? replaced->Path : *folder_ / (header.name() + kExtension);

  files_->CreateFolder(path.parent_path());
  const std::unique_ptr<IOutputFile> file = files_->Create(path);
  const uint64_t size = WriteSolverEntry(header, solution.GetData(), *file);
  file->Sync();
  file->Commit();
  SolutionMeta meta = ToSolutionMeta(header, path, size);
  // Known as it is, so that it is not read again. One that is gone already is found so by the next listing.
  TryOpen(path, [&](const std::shared_ptr<const IInputFile>& saved) {
    std::optional<ListedSolution> listed = ListedSolution::Of(meta);
    const std::lock_guard lock(readings_->Mutex);
    readings_->Known.insert_or_assign(
        path.native(),
        Reading{saved->Stamp(), listed ? std::make_shared<const ListedSolution>(*std::move(listed)) : nullptr});
    ++readings_->Changes;
  });
  return meta;
}

std::shared_ptr<const CfrViewer> SolverDiskStorageService::Load(const SolutionMeta& meta, const SolveContext& context,
                                                                std::shared_ptr<const CfrStatic> cfr_static,
                                                                const ControlToken& control) const {
  try {
    const SolverFile file(files_->Open(meta.Path));
    const std::optional<SolutionMeta> current = MetaOf(file, meta.Path);
    if (!current || current->CompoundKeyJson != meta.CompoundKeyJson || current->IdUser != meta.IdUser ||
        current->UserEmail != meta.UserEmail) {
      return nullptr;
    }
    return Restore(file, *current, context, std::move(cfr_static), control);
  } catch (const IOException&) {
    return nullptr;
  } catch (const InvalidProtocolBufferException&) {
    return nullptr;
  }
}

std::vector<std::shared_ptr<const ListedSolution>> SolverDiskStorageService::ListMetas() const {
  if (!folder_) return {};
  files_->RemoveAbandoned(*folder_);
  const std::lock_guard lock(readings_->Mutex);
  // Watched from before the folder is read, so that what arrives meanwhile is told by the next arrivals; what has
  // arrived until now this listing reads.
  if (readings_->Watch) {
    if (!readings_->Watch->Arrivals()) readings_->Watch = nullptr;
  }
  if (!readings_->Watch) readings_->Watch = files_->Watch(*folder_);
  const std::vector<ListedFile> files = files_->List(*folder_);
  // Every file is read, however many there are, so that a listing never answers for a part of the folder only; and only
  // what the listing keeps of a header stays.
  Readings::ByPath& known = readings_->Known;
  const uint64_t listing = ++readings_->Listings;
  std::vector<std::filesystem::path> unread;
  for (const ListedFile& file : files) {
    const auto reading = known.find(file.Path.native());
    if (reading != known.end() && reading->second.Stamp == file.Stamp) {
      reading->second.Listing = listing;
    } else {
      unread.push_back(file.Path);
    }
  }
  std::vector<std::optional<Reading>> read = ReadAll(files_, unread);
  for (size_t index = 0; index < unread.size(); ++index) {
    if (!read[index]) continue;
    read[index]->Listing = listing;
    known.insert_or_assign(unread[index].native(), *std::move(read[index]));
    ++readings_->Changes;
  }
  readings_->Changes += std::erase_if(known, [&](const auto& reading) { return reading.second.Listing != listing; });

  std::vector<std::shared_ptr<const ListedSolution>> listed;
  for (const ListedFile& file : files) {
    const auto reading = known.find(file.Path.native());
    if (reading != known.end() && reading->second.Listed) listed.push_back(reading->second.Listed);
  }
  return listed;
}

auto SolverDiskStorageService::ReadAll(const std::shared_ptr<const IFileSystem>& files,
                                       const std::vector<std::filesystem::path>& paths)
    -> std::vector<std::optional<Reading>> {
  // Parsing headers is nearly all that a first listing does, so a large one shares them out among a few threads, each
  // of which holds one header at a time.
  constexpr size_t kLeastForAThread = 256;
  constexpr size_t kMostThreads = 4;
  const size_t threads = std::clamp<size_t>(paths.size() / kLeastForAThread, 1, kMostThreads);
  // Each share co-owns what it reads, as a failure here would leave the others running.
  const auto read_share = [files, shared = std::make_shared<const std::vector<std::filesystem::path>>(paths),
                           threads](size_t share) {
    std::vector<std::optional<Reading>> readings;
    for (size_t index = share; index < shared->size(); index += threads) {
      try {
        readings.emplace_back(Read((*shared)[index], files->Open((*shared)[index])));
      } catch (const IOException&) {
        readings.emplace_back();  // Gone, or not ours to read.
      }
    }
    return readings;
  };
  std::vector<Completion<std::vector<std::optional<Reading>>>> others;
  for (size_t share = 1; share < threads; ++share) {
    others.push_back(StartFlow([read_share, share] { return read_share(share); }));
  }
  std::vector<std::vector<std::optional<Reading>>> shares{read_share(0)};
  for (const auto& other : others) shares.push_back(other.Get());
  std::vector<std::optional<Reading>> readings(paths.size());
  for (size_t index = 0; index < paths.size(); ++index) {
    readings[index] = std::move(shares[index % threads][index / threads]);
  }
  return readings;
}

bool SolverDiskStorageService::IsWatched() const {
  const std::lock_guard lock(readings_->Mutex);
  return readings_->Watch != nullptr;
}

uint64_t SolverDiskStorageService::ChangeCount() const {
  const std::lock_guard lock(readings_->Mutex);
  return readings_->Changes;
}

std::optional<std::vector<std::shared_ptr<const ListedSolution>>> SolverDiskStorageService::ReadArrivals() const {
  if (!folder_) return std::vector<std::shared_ptr<const ListedSolution>>();
  const std::lock_guard lock(readings_->Mutex);
  std::vector<std::filesystem::path> arrived;
  if (readings_->Watch) {
    std::optional<std::vector<std::filesystem::path>> arrivals = readings_->Watch->Arrivals();
    if (!arrivals) {
      readings_->Watch = nullptr;  // The next listing watches anew.
      return std::nullopt;
    }
    arrived = std::move(*arrivals);
    std::ranges::sort(arrived);
    arrived.erase(std::ranges::unique(arrived).begin(), arrived.end());
  } else {
    // Without a watch, the names tell what is new, and a file's stamp what changed.
    for (const ListedFile& file : files_->List(*folder_)) {
      const auto known = readings_->Known.find(file.Path.native());
      if (known == readings_->Known.end() || known->second.Stamp != file.Stamp) arrived.push_back(file.Path);
    }
  }
  std::vector<std::shared_ptr<const ListedSolution>> listed;
  for (const std::filesystem::path& path : arrived) {
    TryOpen(path, [&](const std::shared_ptr<const IInputFile>& file) {
      const auto known = readings_->Known.find(path.native());
      if (known != readings_->Known.end() && known->second.Stamp == file->Stamp()) return;
      const Reading& reading = readings_->Known.insert_or_assign(path.native(), Read(path, file)).first->second;
      ++readings_->Changes;
      if (reading.Listed) listed.push_back(reading.Listed);
    });
  }
  return listed;
}

auto SolverDiskStorageService::Read(const std::filesystem::path& path, const std::shared_ptr<const IInputFile>& file)
    -> Reading {
  // The stamp first: a damaged file is then not read again before it changes.
  Reading reading{.Stamp = file->Stamp()};
  try {
    const std::optional<SolutionMeta> meta = MetaOf(SolverFile(file), path, /*sums_only=*/true);
    std::optional<ListedSolution> listed = meta ? ListedSolution::Of(*meta) : std::nullopt;
    if (listed) reading.Listed = std::make_shared<const ListedSolution>(*std::move(listed));
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
  }
  return reading;
}

void SolverDiskStorageService::TryOpen(const std::filesystem::path& path,
                                       FunctionRef<void(const std::shared_ptr<const IInputFile>&)> read) const {
  try {
    read(files_->Open(path));
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
  }
}

std::optional<SolutionMeta> SolverDiskStorageService::ReadMeta(const std::filesystem::path& path) const {
  std::optional<SolutionMeta> meta;
  TryOpen(path, [&](const std::shared_ptr<const IInputFile>& file) { meta = MetaOf(SolverFile(file), path); });
  return meta;
}

std::optional<bool> SolverDiskStorageService::ReadSymmetry(const SolutionMeta& meta) const {
  std::optional<bool> symmetric;
  TryOpen(meta.Path, [&](const std::shared_ptr<const IInputFile>& file) {
    const SolverFile solver_file(file);
    const MetaDto& header = solver_file.Header();
    if (IsSupportedFile(header) && header.compoundkeyjson() == meta.CompoundKeyJson) symmetric = header.withsymmetry();
  });
  return symmetric;
}

std::optional<std::filesystem::path> SolverDiskStorageService::PathOf(const CompoundTaskKey& key,
                                                                      const std::string& user_email) const {
  if (!folder_) return std::nullopt;
  return *folder_ / (NameOf(AddressInNames(user_email), ToJsonText(key.ToDto())) + kExtension);
}

bool SolverDiskStorageService::Holds(const SolutionMeta& meta) const {
  try {
    files_->Open(meta.Path);
    return true;
  } catch (const IOException&) {
    return false;
  }
}

std::string SolverDiskStorageService::ToString() const {
  return ToStringHelper("SolverDiskStorageService")
      .AddNamed("StoragePath", folder_ ? std::optional(folder_->string()) : std::nullopt)
      .ToString();
}

}  // namespace quandrel
