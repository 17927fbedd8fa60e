#include "engine/storage/solver_persistence_cache.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <unordered_set>

#include "engine/activity/solve_context.h"
#include "engine/storage/format/solution_header.h"
#include "utilities/concurrency/periodic_loop.h"

namespace quandrel {
namespace {

constexpr Duration kRefreshPeriod = std::chrono::minutes(1);

bool IsKept(const CompoundTaskKey& key) { return key.Pure.value_or(true); }

}  // namespace

/// Marks a key as being saved for as long as it lives.
class SolverPersistenceCache::PendingSave {
 public:
  PendingSave(SolverPersistenceCache& cache, const Guid& key) : cache_(cache), key_(key) {
    const std::lock_guard lock(cache_.mutex_);
    cache_.saving_.insert(key_);
  }
  PendingSave(const PendingSave&) = delete;

  ~PendingSave() {
    const std::lock_guard lock(cache_.mutex_);
    cache_.saving_.erase(cache_.saving_.find(key_));
    cache_.save_ended_.notify_all();
  }

 private:
  SolverPersistenceCache& cache_;
  const Guid& key_;
};

/// Marks a delete as under way for as long as it lives.
class SolverPersistenceCache::PendingDelete {
 public:
  explicit PendingDelete(SolverPersistenceCache& cache) : cache_(cache) {
    const std::lock_guard lock(cache_.mutex_);
    ++cache_.deleting_;
  }
  PendingDelete(const PendingDelete&) = delete;

  ~PendingDelete() {
    const std::lock_guard lock(cache_.mutex_);
    --cache_.deleting_;
    ++cache_.deleted_;
  }

 private:
  SolverPersistenceCache& cache_;
};

std::shared_ptr<SolverPersistenceCache> SolverPersistenceCache::Create(SolverDiskStorageService storage,
                                                                       std::shared_ptr<const BackendApiClient> backend,
                                                                       std::shared_ptr<const Clock> clock) {
  auto cache = std::make_shared<SolverPersistenceCache>(std::move(storage), std::move(backend));
  const auto refresh = [weak = std::weak_ptr(cache)] {
    if (const auto alive = weak.lock()) alive->Refresh();
  };
  StartPeriodicLoop(refresh, {.Period = kRefreshPeriod}, std::move(clock), cache->refresh_stop_.get_token());
  return cache;
}

SolverPersistenceCache::SolverPersistenceCache(SolverDiskStorageService storage,
                                               std::shared_ptr<const BackendApiClient> backend)
    : storage_(std::move(storage)), backend_(std::move(backend)) {}

void SolverPersistenceCache::Store(const CompoundTaskKey& key, const CfrViewer& solution) {
  if (!storage_.IsAvailable() || !IsKept(key)) return;
  const SolverWork& work = *solution.GetData().Static->Work();
  const std::string email = UserEmailOf(work);
  const Lookup lookup{quandrel::DigestOf(key, email, IdUserOf(work)), quandrel::DigestOf(key, "", IdUserOf(work)),
                      email};
  const PendingSave pending(*this, lookup.Own);
  Ready().Wait();  // Else the key might get a second file.

  const std::lock_guard turn(folder_gate_);
  std::unique_lock lock(mutex_);
  const Entries::value_type* found = Find(lookup);
  const std::optional<SolutionMeta> earlier = found ? std::optional(found->second.Listed->Meta) : std::nullopt;
  const std::optional<Guid> replaced = found ? std::optional(found->first) : std::nullopt;
  lock.unlock();
  // A file that another process has deleted is saved anew under the key's own name, as that process would. One that
  // names no address is written over, and names the user from then on.
  const bool is_there = earlier && storage_.Holds(*earlier);
  const SolutionMeta saved = storage_.Save(solution, key, is_there ? earlier : std::nullopt).value();
  std::optional<ListedSolution> listed = ListedSolution::Of(saved);
  lock.lock();
  std::vector<std::filesystem::path> duplicates;
  if (const auto place = replaced ? entries_.find(*replaced) : entries_.end(); place != entries_.end()) {
    duplicates = std::move(place->second.Duplicates);
    if (place->second.Listed->Meta.Path != saved.Path) duplicates.push_back(place->second.Listed->Meta.Path);
    Erase(*replaced);
  }
  if (!listed) return;
  Put(std::make_shared<const ListedSolution>(*std::move(listed)));
  std::ranges::copy(duplicates, std::back_inserter(entries_.at(lookup.Own).Duplicates));
}

std::optional<SolutionMeta> SolverPersistenceCache::TryGetMeta(const CompoundTaskKey& key,
                                                               const std::optional<Session>& session) const {
  const std::optional<Lookup> lookup = ToLookup(key, session);
  if (!lookup) return std::nullopt;
  std::unique_lock lock(mutex_);
  if (saving_.contains(lookup->Own)) return std::nullopt;
  return FindMeta(*lookup);
}

std::optional<SolutionMeta> SolverPersistenceCache::WaitForMeta(const CompoundTaskKey& key,
                                                                const std::optional<Session>& session,
                                                                const std::stop_token& stop) const {
  const std::optional<Lookup> lookup = ToLookup(key, session);
  if (!lookup) return std::nullopt;
  std::unique_lock lock = WaitForSave(lookup->Own, stop);
  const Entries::value_type* found = Find(*lookup);
  const std::optional<SolutionMeta> listed = found ? std::optional(found->second.Listed->Meta) : std::nullopt;
  const Guid listed_digest = found ? found->first : lookup->Own;
  const uint64_t deleted = deleted_;
  lock.unlock();
  if (listed) {
    if (std::optional<SolutionMeta> meta = ReadHolding(listed->Path, listed_digest)) return meta;
  }

  // Another process sharing the folder may have saved the key since the folder's last reading, under its own name.
  const std::optional<std::filesystem::path> own = storage_.PathOf(key, lookup->UserEmail);
  std::optional<SolutionMeta> meta = own ? ReadHolding(*own, lookup->Own) : std::nullopt;
  // Or the listed file may have been given another name since.
  if (!meta && listed) return FindArrived(*lookup, *listed);
  if (!meta) return meta;
  std::optional<ListedSolution> found_listed = ListedSolution::Of(*meta);
  lock.lock();
  // A delete that ran meanwhile may have removed the file once it was read, and the entry stays out.
  if (!found_listed || saving_.contains(lookup->Own) || deleting_ > 0 || deleted_ != deleted) return meta;
  auto shared = std::make_shared<const ListedSolution>(*std::move(found_listed));
  const auto [place, is_new] = entries_.try_emplace(lookup->Own, Files{shared});
  // The file found gone gives way; one that a save or a listing put there meanwhile stays.
  if (!is_new && listed && place->second.Listed->Meta.Path == listed->Path) place->second.Listed = shared;
  if (shared->SourceId) edits_.insert(lookup->Own);
  listed_changes_ = kRelist;  // Read past the listing, which may find the file gone without noticing a change.
  return meta;
}

std::optional<SolutionMeta> SolverPersistenceCache::FindArrived(const Lookup& lookup, const SolutionMeta& gone) const {
  CatchUp();
  std::unique_lock lock(mutex_);
  const Entries::value_type* found = Find(lookup);
  if (!found || found->second.Listed->Meta.Path == gone.Path) return std::nullopt;
  const SolutionMeta arrived = found->second.Listed->Meta;
  const Guid digest = found->first;
  lock.unlock();
  return ReadHolding(arrived.Path, digest);
}

bool SolverPersistenceCache::HasFile(const CompoundTaskKey& key, const std::optional<Session>& session,
                                     const std::stop_token& stop) const {
  return WaitForMeta(key, session, stop).has_value();
}

std::optional<bool> SolverPersistenceCache::WaitForSymmetry(const CompoundTaskKey& key,
                                                            const std::optional<Session>& session,
                                                            const std::stop_token& stop) const {
  const std::optional<SolutionMeta> meta = WaitForMeta(key, session, stop);
  return meta ? storage_.ReadSymmetry(*meta) : std::nullopt;
}

std::shared_ptr<const CfrViewer> SolverPersistenceCache::TryRestore(const SolutionMeta& meta,
                                                                    const SolveContext& context,
                                                                    std::shared_ptr<const CfrStatic> cfr_static,
                                                                    const ControlToken& control) const {
  try {
    return storage_.Load(meta, context, std::move(cfr_static), control);
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
    return nullptr;
  }
}

std::shared_ptr<const CfrViewer> SolverPersistenceCache::TryRestore(const CompoundTaskKey& key, const SolverWork& work,
                                                                    std::shared_ptr<const CfrStatic> cfr_static,
                                                                    const ControlToken& control) {
  const std::optional<SolutionMeta> meta = WaitForMeta(key, work.Session(), control.StopToken());
  if (!meta) return nullptr;
  return TryRestore(*meta, {backend_, work.Session(), work.Runner(), work.Settings()}, std::move(cfr_static), control);
}

void SolverPersistenceCache::TakeArrivals() const {
  if (!Ready().IsCompleted() || !storage_.IsWatched()) return;
  // A reading of the folder that is under way finds them, or leaves them to the watch.
  const std::unique_lock reading(reading_gate_, std::try_to_lock);
  if (reading) PutArrivals();
}

std::vector<ListedSolution> SolverPersistenceCache::ListFiles(const std::optional<Session>& session) const {
  std::vector<ListedSolution> files;
  const std::optional<std::string> email = EmailOf(session);
  if (!email) return files;
  const std::lock_guard lock(mutex_);
  for (const auto& [digest, entry] : entries_) {
    if (entry.Listed->Meta.UserEmail == *email && !saving_.contains(digest)) files.push_back(*entry.Listed);
  }
  return files;
}

std::optional<Guid> SolverPersistenceCache::DigestOf(const CompoundTaskKey& key,
                                                     const std::optional<Session>& session) {
  const std::optional<std::string> email = EmailOf(session);
  if (!IsKept(key) || !email) return std::nullopt;
  return quandrel::DigestOf(key, *email, 0);
}

std::optional<CompoundTaskKey> SolverPersistenceCache::ReadKey(const ListedSolution& listed) const {
  const std::optional<SolutionMeta> meta = ReadHolding(listed.Meta.Path, listed.Digest);
  return meta ? std::optional(ParseStoredKey(meta->CompoundKeyJson)) : std::nullopt;
}

bool SolverPersistenceCache::Delete(const CompoundTaskKey& key, const std::optional<Session>& session) {
  const std::optional<Lookup> lookup = ToLookup(key, session);
  if (!lookup) return false;
  WaitForSave(lookup->Own, {}).unlock();
  const std::lock_guard turn(folder_gate_);
  const PendingDelete pending(*this);
  std::unique_lock lock(mutex_);
  // Files saved before each key had a name of its own, and copies, may hold the key more than once.
  std::vector<std::filesystem::path> paths;
  std::optional<Guid> doomed = lookup->Own;
  std::vector<Entries::node_type> taken;
  for (const Entries::value_type* found = Find(*lookup); found; found = Find(*lookup)) {
    paths.push_back(found->second.Listed->Meta.Path);
    std::ranges::copy(found->second.Duplicates, std::back_inserter(paths));
    if (found->first != lookup->Own) doomed = found->first;
    const Guid digest = found->first;
    edits_.erase(digest);
    taken.push_back(entries_.extract(digest));
  }
  lock.unlock();
  // Another process sharing the folder may have saved the key since the last reading, under its own name.
  if (auto own = storage_.PathOf(key, lookup->UserEmail)) paths.push_back(*std::move(own));
  std::ranges::sort(paths);
  paths.erase(std::ranges::unique(paths).begin(), paths.end());

  // A file taken out here that could not be read stays on disk, and the next reading of the folder puts it back.
  listed_changes_ = kRelist;
  bool removed = false;
  try {
    for (const std::filesystem::path& path : paths) {
      const std::optional<SolutionMeta> meta = ReadHolding(path, lookup->Own, doomed);
      if (!meta) continue;
      storage_.DeleteFile(*meta);
      removed = true;
    }
  } catch (...) {
    // The entries stay as they were, as a file that could not be removed stays on disk; one of them that was removed
    // before is found gone when it is opened, or at the folder's next reading. Nothing else has changed the entries
    // since: saves and readings of the folder wait for the gate, and neither lookups nor readings of arrivals add any
    // entry during a delete.
    lock.lock();
    for (Entries::node_type& node : taken) {
      if (node.mapped().Listed->SourceId) edits_.insert(node.key());
      entries_.insert(std::move(node));
    }
    throw;
  }
  return removed;
}

bool SolverPersistenceCache::HasFileStartingInside(FunctionRef<bool(const Guid&)> is_source,
                                                   const std::optional<Session>& session, const std::stop_token& stop) {
  const std::optional<std::string> email = EmailOf(session);
  if (!email) return false;
  Ready().Wait(stop);
  CatchUp();
  std::vector<std::pair<Guid, SolutionMeta>> edits;
  std::unique_lock lock(mutex_);
  for (const Guid& digest : edits_) {
    const auto entry = entries_.find(digest);
    if (entry == entries_.end()) continue;
    const ListedSolution& listed = *entry->second.Listed;
    if (listed.Meta.UserEmail == *email) edits.emplace_back(*listed.SourceId, listed.Meta);
  }
  lock.unlock();
  return std::ranges::any_of(edits,
                             [&](const auto& edit) { return is_source(edit.first) && storage_.Holds(edit.second); });
}

void SolverPersistenceCache::Claim(const std::optional<Session>& session,
                                   std::span<const std::pair<CompoundTaskKey, DateTime>> asked) {
  // Earlier versions write no more files, so a claim to one that the folder does not hold now would stay idle.
  if (!has_unnamed_) return;
  const std::lock_guard lock(mutex_);
  for (const auto& [key, moment] : asked) {
    const std::optional<Lookup> lookup = ToLookup(key, session);
    if (!lookup || !entries_.contains(lookup->Unnamed)) continue;
    std::vector<Claimant>& claimants = claims_[lookup->Unnamed];
    const auto own = std::ranges::find(claimants, lookup->UserEmail, &Claimant::UserEmail);
    if (own == claimants.end()) {
      claimants.push_back({lookup->UserEmail, moment});
    } else {
      own->Since = std::min(own->Since, moment);
    }
  }
}

std::string SolverPersistenceCache::ToString() const {
  return ToStringHelper("SolverPersistenceCache").Add(storage_).ToString();
}

std::optional<std::string> SolverPersistenceCache::EmailOf(const std::optional<Session>& session) {
  if (!session || !session->User || !session->User->Email) return std::nullopt;
  // An address is never empty; else the user's files would be taken for files that name no address.
  return session->User->Email->empty() ? std::nullopt : session->User->Email;
}

auto SolverPersistenceCache::ToLookup(const CompoundTaskKey& key, const std::optional<Session>& session) const
    -> std::optional<Lookup> {
  const std::optional<std::string> email = EmailOf(session);
  if (!IsKept(key) || !email) return std::nullopt;
  const int id_user = session->User->IdUser;
  // Only files of earlier versions name no address, and a folder without them spares each lookup a second digest.
  const Guid unnamed = has_unnamed_ ? quandrel::DigestOf(key, "", id_user) : Guid();
  return Lookup{quandrel::DigestOf(key, *email, 0), unnamed, *email};
}

auto SolverPersistenceCache::Find(const Lookup& lookup) const -> const Entries::value_type* {
  if (const auto own = entries_.find(lookup.Own); own != entries_.end()) return &*own;
  const auto unnamed = entries_.find(lookup.Unnamed);
  const auto claims = claims_.find(lookup.Unnamed);
  if (unnamed == entries_.end() || claims == claims_.end() || !unnamed->second.Listed->Meta.Created) return nullptr;
  const Claimant* first = nullptr;
  for (const Claimant& claimant : claims->second) {
    if (claimant.Since > *unnamed->second.Listed->Meta.Created) continue;
    if (!first || claimant.Since < first->Since) first = &claimant;
  }
  return first && first->UserEmail == lookup.UserEmail ? &*unnamed : nullptr;
}

std::optional<SolutionMeta> SolverPersistenceCache::FindMeta(const Lookup& lookup) const {
  const Entries::value_type* found = Find(lookup);
  return found ? std::optional(found->second.Listed->Meta) : std::nullopt;
}

std::unique_lock<std::mutex> SolverPersistenceCache::WaitForSave(const Guid& key, const std::stop_token& stop) const {
  Ready().Wait(stop);
  std::unique_lock lock(mutex_);
  if (!save_ended_.wait(lock, stop, [&] { return !saving_.contains(key); })) throw OperationCanceledException();
  return lock;
}

void SolverPersistenceCache::Refresh() const {
  try {
    const std::lock_guard turn(folder_gate_);
    const std::lock_guard reading(reading_gate_);
    Relist();
  } catch (...) {
    // What was known stays in force until the next run.
  }
  Ready().TrySetResult();
}

void SolverPersistenceCache::CatchUp() const {
  std::unique_lock reading(reading_gate_);
  if (PutArrivals()) return;
  reading.unlock();
  Refresh();
}

bool SolverPersistenceCache::PutArrivals() const {
  std::unique_lock lock(mutex_);
  const uint64_t deleted = deleted_;
  lock.unlock();
  const std::optional<std::vector<std::shared_ptr<const ListedSolution>>> arrivals = storage_.ReadArrivals();
  if (!arrivals) return false;
  lock.lock();
  // A delete that ran meanwhile may remove a file once it was read: the next reading of the folder adds what stays.
  if (deleting_ > 0 || deleted_ != deleted) {
    listed_changes_ = kRelist;
    return true;
  }
  for (const std::shared_ptr<const ListedSolution>& listed : *arrivals) Put(listed);
  return true;
}

void SolverPersistenceCache::Relist() const {
  std::vector<std::shared_ptr<const ListedSolution>> files = storage_.ListMetas();
  // What saves, deletes and lookups changed since is known to the listing too, so an unchanged one changes nothing.
  const uint64_t changes = storage_.ChangeCount();
  if (changes == listed_changes_) return;
  Entries listed;
  std::unordered_set<Guid, boost::hash<Guid>> edits;
  bool has_unnamed = false;
  for (std::shared_ptr<const ListedSolution>& file : files) {
    if (file->SourceId) edits.insert(file->Digest);
    has_unnamed |= file->Meta.UserEmail.empty();
    const auto [place, is_new] = listed.try_emplace(file->Digest, Files{file});
    if (is_new) continue;
    // The one listed later is used.
    place->second.Duplicates.push_back(place->second.Listed->Meta.Path);
    place->second.Listed = std::move(file);
  }
  const std::lock_guard lock(mutex_);
  entries_.swap(listed);
  edits_.swap(edits);
  has_unnamed_ = has_unnamed;
  listed_changes_ = changes;
}

void SolverPersistenceCache::Put(std::shared_ptr<const ListedSolution> listed) const {
  if (listed->SourceId) edits_.insert(listed->Digest);
  if (listed->Meta.UserEmail.empty()) has_unnamed_ = true;
  const auto [place, is_new] = entries_.try_emplace(listed->Digest, Files{listed});
  if (is_new) return;
  Files& files = place->second;
  if (files.Listed->Meta.Path != listed->Meta.Path) files.Duplicates.push_back(files.Listed->Meta.Path);
  std::erase(files.Duplicates, listed->Meta.Path);
  files.Listed = std::move(listed);
}

void SolverPersistenceCache::Erase(const Guid& digest) const {
  entries_.erase(digest);
  edits_.erase(digest);
}

std::optional<SolutionMeta> SolverPersistenceCache::ReadHolding(const std::filesystem::path& path, const Guid& digest,
                                                                const std::optional<Guid>& other) const {
  std::optional<SolutionMeta> meta = storage_.ReadMeta(path);
  const std::optional<ListedSolution> held = meta ? ListedSolution::Of(*meta) : std::nullopt;
  return held && (held->Digest == digest || held->Digest == other) ? meta : std::nullopt;
}

}  // namespace quandrel
