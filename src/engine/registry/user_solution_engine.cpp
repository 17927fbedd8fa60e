#include "engine/registry/user_solution_engine.h"

#include <malloc.h>

#include <algorithm>
#include <ranges>
#include <set>

#include "domain/errors/http_response_exception.h"
#include "domain/user/history_item.h"
#include "engine/activity/cfr_solver_activity.h"
#include "engine/history/history_loading.h"
#include "engine/history/status_kinds.h"
#include "engine/solve/engine_state.h"
#include "engine/solve/entry_status.h"
#include "engine/solve/eviction.h"
#include "engine/solve/housekeeping.h"
#include "engine/solve/lost_records.h"
#include "engine/solve/runs.h"
#include "engine/solve/warmup.h"
#include "engine/storage/solver_persistence_cache.h"
#include "remote/backend_api_client.h"
#include "remote/http/http_transport.h"
#include "remote/internal_api_client.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

using State = HistoryDescriptor::State;

constexpr const char* kUndeletable = "The saved solution could not be deleted";

/// Lists a record that has no tree of its own yet.
void AddUnprepared(SessionHistory& history, HistoryRecord& record) {
  record.TreeSize = 0;
  record.MemoryRequired = 0;
  const SessionHistory::Entry entry = history.CreateDescriptor(record);
  entry->Update([](State& state) { state.Modified = true; });
  history.Add(entry);
}

/// Only what runs or waits is asked: a live solution, and the entries that are queued or on their way to a solution.
/// The rest of the history, which may hold thousands of entries, can be busy only through a live solution. The latest
/// entries come first, as those of a batch that is being queued wait there.
bool IsIdle(const EngineState& engine) {
  if (!BusySolutions(engine).empty()) return false;
  return std::ranges::none_of(engine.History.Entries() | std::views::reverse, [&](const SessionHistory::Entry& entry) {
    const State state = entry->Read();
    if (!state.InQueue && !state.PreparationTask && !state.SolutionDescriptorTask) return false;
    const HistoryStatus status = GetHistoryStatus(engine, *entry);
    return IsBusy(status) || status == HistoryStatus::Enqueued;
  });
}

/// Whether the entry is being solved, read back or waits for it, or has a saved solution to be opened from later. An
/// entry that is none of these only shows what it holds already, and is solved again when asked for.
bool MayOpenAgain(const EngineState& engine, const HistoryDescriptor& entry) {
  if (IsUnderWay(GetHistoryStatus(engine, entry))) return true;
  const std::shared_ptr<const HistoryRecord> record = entry.Record();
  // Waits for the first listing of the folder, before which no file is known. Another process may have saved the
  // edit since the last one.
  return record->NormalizedKey && engine.Services.PersistenceCache->HasFile(
                                      *record->NormalizedKey, engine.Context.Session, engine.Disposal.get_token());
}

/// `folders` are those being walked: parent ids come from outside, and may form a cycle.
HistoryMeta EnqueueEntry(EngineState& engine, const SessionHistory::Entry& entry, const std::string& source,
                         std::set<Guid>& folders) {
  if (entry->Record()->Type != HistoryRecordType::Folder) {
    if (IsIdle(engine)) return StartCalculation(engine, *entry, source, {});
    PutIntoQueue(engine, *entry, source);
  } else if (folders.insert(entry->Id()).second) {
    for (const HistoryMeta& child : GetChildMetas(engine, entry->Id())) {
      EnqueueEntry(engine, child.Descriptor, source, folders);
    }
  }
  return GetHistoryMeta(engine, entry);
}

/// Whether the internal API's reply was larger than a listing may be. The history only grows, so it would be again.
bool IsTooLong(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ReplyTooLargeException&) {
    return true;
  } catch (const HttpResponseException& refusal) {
    return refusal.Inner() && IsTooLong(refusal.Inner());
  } catch (...) {
    return false;
  }
}

/// The failure, told as the history's, with the status and report of the internal API's reply if it had one.
std::exception_ptr NameHistoryFailure(const std::exception_ptr& failure) {
  constexpr std::string_view kWhat = "The history could not be listed: ";
  if (IsCancellation(failure)) return failure;
  try {
    std::rethrow_exception(failure);
  } catch (const HttpResponseException& refusal) {
    ErrorReportDto report = refusal.Content;
    report.Message = std::string(kWhat) + report.Message.value_or(refusal.what());
    return std::make_exception_ptr(
        HttpResponseException(report, *report.Message, failure).WithStatus(refusal.StatusCode));
  } catch (const std::exception& other) {
    return std::make_exception_ptr(ApplicationException(std::string(kWhat) + other.what(), failure));
  } catch (...) {
    return failure;
  }
}

/// The record of the id among the user's records. Of equal ids, the first is the one that stands, as it is for a search
/// from the front. A record that cannot be read is not listed either.
std::optional<HistoryRecord> RecordIn(std::span<const HistoryItemDto> items, const Guid& id,
                                      const QuandrelSettings& settings) {
  const auto item = std::ranges::find(items, id, &HistoryItemDto::Id);
  return item == items.end() ? std::nullopt : TryRecordOf(*item, settings);
}

}  // namespace

UserSolutionEngine::UserSolutionEngine(EngineServices services, quandrel::Session session,
                                       std::shared_ptr<const QdTask> runner)
    : state_(std::make_shared<EngineState>(std::move(services), std::move(session), std::move(runner))) {
  listing_ = ListHistory();
  Touch();
  StartHouseKeeping(state_);
}

auto UserSolutionEngine::ListHistory() const -> Listing {
  Listing listing;
  try {
    {
      const auto items =
          state_->Services.Backend->Client().GetAllHistoryItems(Session().Id, state_->Disposal.get_token());
      const std::span<const HistoryItemDto> listed = items ? std::span(*items) : std::span<const HistoryItemDto>();
      LoadHistory(listed, state_->Settings(), state_->History);
      listing.Recovery = RecoverLostRecords(state_, listed);
    }
    // The items, and the nodes that their keys were read from, were many small blocks, which the heap would keep in
    // the host's resident memory.
    malloc_trim(0);
  } catch (...) {
    // The session goes on without what it had before: it still solves, and the failure is its history's answer.
    listing.Failure = NameHistoryFailure(std::current_exception());
    listing.IsTooLong = IsTooLong(std::current_exception());
    listing.Recovery.TrySetResult();
  }
  return listing;
}

void UserSolutionEngine::RequireHistory() {
  std::unique_lock lock(listing_mutex_);
  Listing listing = listing_;
  lock.unlock();
  if (listing.Failure && !listing.IsTooLong) {
    // Two callers may list at once: an entry that is listed already stays, and a record brought back keeps its id.
    listing = ListHistory();
    lock.lock();
    listing_ = listing;
    lock.unlock();
  }
  listing.Recovery.Wait(state_->Disposal.get_token());
  if (listing.Failure) std::rethrow_exception(listing.Failure);
}

const Session& UserSolutionEngine::Session() const { return state_->Session(); }

Guid UserSolutionEngine::AddHistoryRecord(const CompoundTaskKey& key, const std::string& source,
                                          const Relatives& relatives) {
  return TryCreateHistoryRecord(*state_, key,
                                {source, state_->Now(), relatives.SourceId, relatives.ParentId, relatives.SuitSymmetry})
      ->Id();
}

Guid UserSolutionEngine::CreateFolder(std::optional<std::string> name, const std::string& source) {
  HistoryRecord record = HistoryRecord::Create(HistoryRecordType::Folder, source, state_->Now());
  record.Name = std::move(name);
  AddUnprepared(state_->History, record);
  return record.Id;
}

HistoryRecord UserSolutionEngine::AddParsedRecord(const CompoundTaskKey& key, const std::string& source,
                                                  const Guid& folder) {
  HistoryRecord record = HistoryRecord::Create(HistoryRecordType::Parsed, source, state_->Now());
  record.ParentId = folder;
  record.Key = key;
  record.LazyLoad = true;
  AddUnprepared(state_->History, record);
  return record;
}

void UserSolutionEngine::RegisterHistoryRecord(const HistoryRecord& record, const std::string& source) {
  SessionHistory::Entry entry = state_->History.Find(record.Id);
  if (!entry) entry = state_->History.CreateDescriptor(record);
  entry->Update([&](State& state) { state.MarkAccessed(source, state_->Now()); });
  RequestHistoryWarmup(*state_, entry->CurrentRun());
  state_->History.Add(entry);
}

std::vector<HistoryMeta> UserSolutionEngine::LoadFolder(const Guid& folder) {
  const QuandrelInternalApiClient& client = state_->Services.Backend->Client();
  if (const auto items = client.GetHistoryItemsByParent(folder, Session().Id, state_->Disposal.get_token())) {
    LoadFolderItems(*items, state_->Settings(), state_->History);
  }
  return GetChildMetas(*state_, folder);
}

void UserSolutionEngine::ApplyFolderSettings(const Guid& folder, CompoundTaskKey settings) {
  const auto shared = std::make_shared<const CompoundTaskKey>(std::move(settings));
  state_->History.Get(folder)->Update([&](State& state) { state.Settings = shared; });
}

std::optional<HistoryMeta> UserSolutionEngine::TryGetHistoryMeta(const Guid& id) {
  SessionHistory::Entry entry = state_->History.Find(id);
  if (!entry) entry = Learn(id);
  if (!entry) return std::nullopt;
  Touch();
  return GetHistoryMeta(*state_, entry);
}

std::vector<HistoryMeta> UserSolutionEngine::GetHistoryMetas() const {
  // What another process sharing the folder has saved since its last reading shows as soon as the watch tells of it.
  state_->Services.PersistenceCache->TakeArrivals();
  return quandrel::GetHistoryMetas(*state_, [](const State&) { return true; });
}

std::vector<HistoryMeta> UserSolutionEngine::GetModifiedHistoryMetas() const { return GetModifiedMetas(*state_); }

SolverStaticDto UserSolutionEngine::Calculate(const Guid& id, const std::string& source,
                                              const CalculateOptions& options) {
  return StartCalculation(*state_, *state_->History.Get(id), source, options).GetSolverStatic();
}

SolverStaticDto UserSolutionEngine::Enqueue(const Guid& id, const std::string& source) {
  std::set<Guid> folders;
  return EnqueueEntry(*state_, state_->History.Get(id), source, folders).GetSolverStatic();
}

bool UserSolutionEngine::Abandon(const Guid& id) {
  state_->NoteRequest();
  const SessionHistory::Entry entry = state_->History.Get(id);
  // Removed first: once disposed with its entry, a solution no longer tells that it had failed.
  const bool removed = RemoveSolution(*state_, state_->Solutions.Find(entry->Record()->NormalizedKey));
  entry->Dispose();
  return removed;
}

bool UserSolutionEngine::Delete(const Guid& id) {
  const SessionHistory::Entry entry = state_->History.Get(id);
  if (!entry->Record()->NormalizedKey) RequestHistoryWarmup(*state_, entry->CurrentRun());
  const std::shared_ptr<const HistoryRecord> record = entry->Record();
  try {
    return record->NormalizedKey && state_->Services.PersistenceCache->Delete(*record->NormalizedKey, Session());
  } catch (const IOException& failure) {
    // As for a save that fails: the catalogue's word for a fault that the user's folder or disk causes, with the
    // reason, so that the host can tell what to mend.
    ErrorReportDto report = errors::kContactSupport;
    report.Message = kUndeletable + std::string(": ") + failure.what();
    throw HttpResponseException(report, *report.Message, std::current_exception());
  }
}

bool UserSolutionEngine::HasSolveUnderWay(const Guid& id) const {
  const SessionHistory::Entry asked = state_->History.Get(id);
  const HistoryStatus status = GetHistoryStatus(*state_, *asked);
  if (IsUnderWay(status)) return true;
  // A queued entry that was solved before reads `File` while it waits, and is solved again in its turn if the file is
  // gone by then.
  if (status == HistoryStatus::File && asked->Read().InQueue) return true;
  // Entries of one key share its solution, and so its solve and its restore. The history, which may hold thousands of
  // entries, is not walked for another entry of the key that waits in the queue on its own.
  const std::optional<CompoundTaskKey> key = asked->Record()->NormalizedKey;
  const LiveSolutions::Solution live = state_->Solutions.Find(key);
  return (live && IsBusy(live->Status())) || state_->Restores.Contains(key);
}

bool UserSolutionEngine::HasEdits(const Guid& id) const {
  // The file is the key's, so an edit of any entry of the same key holds it. Only edits are looked at, as a batch
  // lists thousands of entries and few edits.
  const SessionHistory::Entry asked = state_->History.Get(id);
  const std::optional<CompoundTaskKey> key = asked->Record()->NormalizedKey;
  const auto is_listed_source = [&](const Guid& source) {
    if (source == id) return true;
    // The id of a record that repeated a listed one answers as that entry.
    const SessionHistory::Entry entry = state_->History.Find(source);
    return entry && (entry == asked || (key && entry->Record()->NormalizedKey == key));
  };
  const bool has_own = std::ranges::any_of(state_->History.Edits(), [&](const SessionHistory::Entry& edit) {
    return is_listed_source(*edit->Record()->SourceId) && MayOpenAgain(*state_, *edit);
  });
  if (has_own) return true;
  // Another process sharing the folder may have saved an edit since this one listed the history. Its file names the
  // solution that it starts inside, which may be an entry of the same key that only that process lists.
  const auto is_source = [&](const Guid& source) {
    if (is_listed_source(source)) return true;
    return key && !state_->History.Find(source) && UnlistedKeyOf(source) == key;
  };
  return state_->Services.PersistenceCache->HasFileStartingInside(is_source, Session(), state_->Disposal.get_token());
}

std::optional<CompoundTaskKey> UserSolutionEngine::UnlistedKeyOf(const Guid& id) const {
  {
    const std::lock_guard lock(unlisted_mutex_);
    if (const auto known = unlisted_keys_.find(id); known != unlisted_keys_.end()) return known->second;
  }
  // What this process knows stands, as it would without the records; the next call asks again.
  const std::optional<std::vector<HistoryItemDto>> items = ListRecords();
  if (!items) return std::nullopt;
  const std::optional<HistoryRecord> record = RecordIn(*items, id, state_->Settings());
  std::optional<CompoundTaskKey> key = record ? record->NormalizedKey : std::nullopt;
  // A record's key never changes, and an edit is made only inside a record that the internal API holds: one reading
  // serves.
  const std::lock_guard lock(unlisted_mutex_);
  return unlisted_keys_.try_emplace(id, std::move(key)).first->second;
}

std::optional<std::vector<HistoryItemDto>> UserSolutionEngine::ListRecords() const {
  try {
    return state_->Services.Backend->Client().GetAllHistoryItems(Session().Id, state_->Disposal.get_token());
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
    return std::nullopt;
  }
}

SessionHistory::Entry UserSolutionEngine::Learn(const Guid& id) {
  const Clock& clock = *state_->Services.Clock;
  {
    const std::lock_guard lock(unlisted_mutex_);
    const auto unknown = unknown_ids_.find(id);
    if (unknown != unknown_ids_.end() && clock.Read() < unknown->second.Due) return nullptr;
  }
  const std::optional<std::vector<HistoryItemDto>> items = ListRecords();
  std::optional<HistoryRecord> record = items ? RecordIn(*items, id, state_->Settings()) : std::nullopt;
  if (!record || !record->HasTargetExploitability()) {
    const std::lock_guard lock(unlisted_mutex_);
    UnknownId& unknown = unknown_ids_[id];
    unknown.Due = clock.Read() + unknown.Wait;
    unknown.Wait = std::min<Duration>(2 * unknown.Wait, HistoryPublisher::kLongestWait);
    return nullptr;
  }
  {
    const std::lock_guard lock(unlisted_mutex_);
    unknown_ids_.erase(id);
  }
  // As in a listing of the history, a record that repeats a listed entry's key of its day answers as that entry.
  if (const SessionHistory::Entry repeated = state_->History.FindRepeated(*record)) {
    state_->History.AddAlias(id, repeated);
    return state_->History.Find(id);
  }
  return state_->History.RegisterLoadedRecord(*std::move(record));
}

SolverMode UserSolutionEngine::Mode() const { return state_->Modes.Mode(); }

bool UserSolutionEngine::SetRequestedMode(const Guid& id, SolverMode mode) {
  return state_->Modes.SetRequestedMode(*state_->History.Get(id), mode);
}

bool UserSolutionEngine::SetUserMode(SolverMode mode, const std::optional<Guid>& spared) {
  return state_->Modes.SetUserMode(mode, spared);
}

std::shared_ptr<SolutionDescriptor> UserSolutionEngine::TryGetReadySolution(const Guid& id) {
  const SessionHistory::Entry entry = state_->History.Find(id);
  if (!entry) return nullptr;
  Touch();
  std::shared_ptr<SolutionDescriptor> solution = state_->Solutions.Find(entry->Record()->NormalizedKey);
  const std::shared_ptr<CfrSolverActivity> activity = solution ? solution->Activity() : nullptr;
  return activity && IsReadable(activity->Status()) ? solution : nullptr;
}

bool UserSolutionEngine::IsStillReady(const Guid& id, const SolutionDescriptor& solution) {
  return !solution.IsDisposed() && TryGetReadySolution(id).get() == &solution;
}

int UserSolutionEngine::Solvers() const { return static_cast<int>(state_->Solutions.All().size()); }

int UserSolutionEngine::ActiveSolvers() const { return static_cast<int>(BusySolutions(*state_).size()); }

void UserSolutionEngine::Touch() { last_touch_ = state_->Services.Clock->Read(); }

Duration UserSolutionEngine::IdleTime() const { return state_->Services.Clock->Read() - last_touch_.load(); }

void UserSolutionEngine::Dispose() {
  state_->Disposal.request_stop();
  state_->Solutions.Dispose();
  state_->History.Dispose();
}

std::string UserSolutionEngine::ToString() const {
  return ToStringHelper("UserSolutionEngine")
      .AddNamed("Id", id_)
      .Add(Session().ToShortText())
      .Add(state_->Context.Runner)
      .AddNamed("historyDescriptors", state_->History.Entries().size())
      .AddNamed("Solvers", Solvers())
      .AddNamed("ActiveSolvers", ActiveSolvers())
      .ToString();
}

}  // namespace quandrel
