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
  PendingSave(SolverPersistenceCache& cache, const UserKey& key) : cache_(cache), key_(key) {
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
  const UserKey& key_;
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
  const Lookup lookup{{key, OwnerOf(UserEmailOf(work), IdUserOf(work))}, {key, {"", IdUserOf(work)}}};
  const PendingSave pending(*this, lookup.Own);
  Ready().Wait();  // Else the key might get a second file.

  const std::lock_guard turn(folder_gate_);
  std::unique_lock lock(mutex_);
  const Entries::value_type* found = Find(lookup);
  Files earlier = found ? found->second : Files{};
  const std::optional<UserKey> replaced = found ? std::optional(found->first) : std::nullopt;
  lock.unlock();
  // A file that another process has deleted is saved anew under the key's own name, as that process would. One that
  // names no address is written over, and names the user from then on.
  earlier.Meta = std::make_shared<const SolutionMeta>(
      storage_.Save(solution, key, OnDisk(found ? std::optional(*earlier.Meta) : std::nullopt)).value());
  lock.lock();
  if (replaced) entries_.erase(*replaced);
  entries_.insert_or_assign(lookup.Own, std::move(earlier));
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
  const std::optional<SolutionMeta> listed = FindMeta(*lookup);
  const uint64_t deleted = deleted_;
  lock.unlock();
  if (std::optional<SolutionMeta> meta = OnDisk(listed)) return meta;

  // Another process sharing the folder may have saved the key since the folder's last reading, under its own name.
  const std::optional<std::filesystem::path> own = storage_.PathOf(key, lookup->Own.second.first);
  std::optional<SolutionMeta> meta = own ? ReadHolding(*own, lookup->Own) : std::nullopt;
  if (!meta) return meta;
  lock.lock();
  // A delete that ran meanwhile may have removed the file once it was read, and the entry stays out.
  if (saving_.contains(lookup->Own) || deleting_ > 0 || deleted_ != deleted) return meta;
  const auto [place, is_new] = entries_.try_emplace(lookup->Own, Files{std::make_shared<const SolutionMeta>(*meta)});
  // The file found gone gives way; one that a save or a listing put there meanwhile stays.
  if (!is_new && listed && place->second.Meta->Path == listed->Path) {
    place->second.Meta = std::make_shared<const SolutionMeta>(*meta);
  }
  return meta;
}

bool SolverPersistenceCache::HasFile(const CompoundTaskKey& key, const std::optional<Session>& session,
                                     const std::stop_token& stop) const {
  return WaitForMeta(key, session, stop).has_value();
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

std::vector<std::pair<CompoundTaskKey, SolutionMeta>> SolverPersistenceCache::ListMetas(
    const std::optional<Session>& session) const {
  std::vector<std::pair<CompoundTaskKey, SolutionMeta>> metas;
  const std::optional<std::string> email = EmailOf(session);
  if (!email) return metas;
  const Owner own{*email, 0};
  const std::lock_guard lock(mutex_);
  for (const auto& [key, files] : entries_) {
    if (key.second == own && IsKept(key.first) && !saving_.contains(key)) metas.emplace_back(key.first, *files.Meta);
  }
  return metas;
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
  std::optional<UserKey> doomed = lookup->Own;
  std::vector<Entries::node_type> taken;
  for (const Entries::value_type* found = Find(*lookup); found; found = Find(*lookup)) {
    paths.push_back(found->second.Meta->Path);
    std::ranges::copy(found->second.Duplicates, std::back_inserter(paths));
    if (found->first != lookup->Own) doomed = found->first;
    taken.push_back(entries_.extract(found->first));
  }
  lock.unlock();
  // Another process sharing the folder may have saved the key since the last reading, under its own name.
  if (auto own = storage_.PathOf(key, lookup->Own.second.first)) paths.push_back(*std::move(own));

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
    // since: saves and readings of the folder wait for the gate, and lookups add nothing during a delete.
    lock.lock();
    for (Entries::node_type& node : taken) entries_.insert(std::move(node));
    throw;
  }
  return removed;
}

bool SolverPersistenceCache::HasFileStartingInside(FunctionRef<bool(const Guid&)> is_source,
                                                   const std::optional<Session>& session, const std::stop_token& stop) {
  const std::optional<std::string> email = EmailOf(session);
  if (!email) return false;
  Ready().Wait(stop);
  if (HasUnreadFile()) Refresh();
  const Owner own{*email, 0};
  std::vector<std::pair<Guid, SolutionMeta>> edits;
  std::unique_lock lock(mutex_);
  for (const auto& [key, files] : entries_) {
    if (key.second == own && key.first.SourceId) edits.emplace_back(*key.first.SourceId, *files.Meta);
  }
  lock.unlock();
  return std::ranges::any_of(edits,
                             [&](const auto& edit) { return is_source(edit.first) && storage_.Holds(edit.second); });
}

void SolverPersistenceCache::Claim(const std::optional<Session>& session,
                                   std::span<const std::pair<CompoundTaskKey, DateTime>> asked) {
  const std::lock_guard lock(mutex_);
  for (const auto& [key, moment] : asked) {
    const std::optional<Lookup> lookup = ToLookup(key, session);
    // Earlier versions write no more files, so a claim to one that the folder does not hold now would stay idle.
    if (!lookup || !entries_.contains(lookup->Unnamed)) continue;
    std::vector<Claimant>& claimants = claims_[lookup->Unnamed];
    const auto own = std::ranges::find(claimants, lookup->Own.second.first, &Claimant::UserEmail);
    if (own == claimants.end()) {
      claimants.push_back({lookup->Own.second.first, moment});
    } else {
      own->Since = std::min(own->Since, moment);
    }
  }
}

std::string SolverPersistenceCache::ToString() const {
  return ToStringHelper("SolverPersistenceCache").Add(storage_).ToString();
}

auto SolverPersistenceCache::OwnerOf(std::string user_email, int id_user) -> Owner {
  return user_email.empty() ? Owner{"", id_user} : Owner{std::move(user_email), 0};
}

std::optional<std::string> SolverPersistenceCache::EmailOf(const std::optional<Session>& session) {
  if (!session || !session->User || !session->User->Email) return std::nullopt;
  // An address is never empty; else the user's files would be taken for files that name no address.
  return session->User->Email->empty() ? std::nullopt : session->User->Email;
}

auto SolverPersistenceCache::ToLookup(const CompoundTaskKey& key, const std::optional<Session>& session)
    -> std::optional<Lookup> {
  const std::optional<std::string> email = EmailOf(session);
  if (!IsKept(key) || !email) return std::nullopt;
  return Lookup{{key, {*email, 0}}, {key, {"", session->User->IdUser}}};
}

auto SolverPersistenceCache::Find(const Lookup& lookup) const -> const Entries::value_type* {
  if (const auto own = entries_.find(lookup.Own); own != entries_.end()) return &*own;
  const auto unnamed = entries_.find(lookup.Unnamed);
  const auto claims = claims_.find(lookup.Unnamed);
  if (unnamed == entries_.end() || claims == claims_.end() || !unnamed->second.Meta->Created) return nullptr;
  const Claimant* first = nullptr;
  for (const Claimant& claimant : claims->second) {
    if (claimant.Since > *unnamed->second.Meta->Created) continue;
    if (!first || claimant.Since < first->Since) first = &claimant;
  }
  return first && first->UserEmail == lookup.Own.second.first ? &*unnamed : nullptr;
}

std::optional<SolutionMeta> SolverPersistenceCache::FindMeta(const Lookup& lookup) const {
  const Entries::value_type* found = Find(lookup);
  return found ? std::optional(*found->second.Meta) : std::nullopt;
}

std::unique_lock<std::mutex> SolverPersistenceCache::WaitForSave(const UserKey& key,
                                                                 const std::stop_token& stop) const {
  Ready().Wait(stop);
  std::unique_lock lock(mutex_);
  if (!save_ended_.wait(lock, stop, [&] { return !saving_.contains(key); })) throw OperationCanceledException();
  return lock;
}

std::optional<SolutionMeta> SolverPersistenceCache::OnDisk(std::optional<SolutionMeta> meta) const {
  return meta && storage_.Holds(*meta) ? std::move(meta) : std::nullopt;
}

void SolverPersistenceCache::Refresh() {
  try {
    const std::lock_guard turn(folder_gate_);
    Relist();
  } catch (...) {
    // What was known stays in force until the next run.
  }
  Ready().TrySetResult();
}

bool SolverPersistenceCache::HasUnreadFile() const {
  const std::vector<std::filesystem::path> unread = storage_.ListUnread();
  if (unread.empty()) return false;
  std::unordered_set<std::filesystem::path> saved;
  const std::lock_guard lock(mutex_);
  for (const auto& [key, files] : entries_) saved.insert(files.Meta->Path);
  return std::ranges::any_of(unread, [&](const std::filesystem::path& path) { return !saved.contains(path); });
}

void SolverPersistenceCache::Relist() {
  Entries listed;
  for (std::shared_ptr<const SolutionMeta>& meta : storage_.ListMetas()) {
    std::optional<UserKey> key = KeyOf(*meta);
    if (!key) continue;
    const auto place = listed.find(*key);
    if (place == listed.end()) {
      listed.emplace(std::move(*key), Files{std::move(meta)});
      continue;
    }
    // The one listed later is used.
    place->second.Duplicates.push_back(place->second.Meta->Path);
    place->second.Meta = std::move(meta);
  }
  const std::lock_guard lock(mutex_);
  entries_.swap(listed);
}

auto SolverPersistenceCache::KeyOf(const SolutionMeta& meta) -> std::optional<UserKey> {
  try {
    return UserKey{ParseStoredKey(meta.CompoundKeyJson), OwnerOf(meta.UserEmail, meta.IdUser)};
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
    return std::nullopt;  // The file stays, and is passed over at every listing.
  }
}

std::optional<SolutionMeta> SolverPersistenceCache::ReadHolding(const std::filesystem::path& path, const UserKey& key,
                                                                const std::optional<UserKey>& other) const {
  std::optional<SolutionMeta> meta = storage_.ReadMeta(path);
  const std::optional<UserKey> held = meta ? KeyOf(*meta) : std::nullopt;
  return held && (*held == key || held == other) ? meta : std::nullopt;
}

}  // namespace quandrel
