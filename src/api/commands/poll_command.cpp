/*
 * Answers a poll from one snapshot of the engine's modified entries. The snapshot feeds two lists:
 * light records, which `Since` filters, and groups of recent ids, which it does not. Grouping
 * works on pointers to the entries and their parents, so the snapshot must outlive it; only ids go
 * into the reply.
 */
#include "api/commands/poll_command.h"

#include <algorithm>
#include <utility>

#include "engine/registry/memory_monitor.h"
#include "engine/registry/solution_engine.h"
#include "engine/registry/user_solution_engine.h"

namespace quandrel {
namespace {

using Group = std::vector<const HistoryMeta*>;

Guid GroupIdOf(const HistoryMeta& entry) { return entry.ParentId().value_or(entry.Id()); }

void AddOnce(std::vector<Group>& groups, const HistoryMeta& entry) {
  // The lookup reads the first entry of each group, so no group may stay empty: a new one gets its
  // entry two lines below.
  auto group = std::ranges::find(groups, GroupIdOf(entry), [](const Group& group) { return GroupIdOf(*group[0]); });
  if (group == groups.end()) group = groups.emplace(group);
  if (std::ranges::find(*group, entry.Id(), &HistoryMeta::Id) == group->end()) group->push_back(&entry);
}

std::vector<Group> GroupFirstEntries(std::span<const HistoryMeta> entries, int count) {
  std::vector<Group> groups;
  for (const HistoryMeta& entry : entries) {
    if (entry.Status == HistoryStatus::Failed) continue;
    // Failed entries are skipped before the count, so they use up none of it. Parents are not
    // counted here, and so the groups may hold more than `count` entries.
    if (count-- < 1) break;
    AddOnce(groups, entry);
    if (entry.Parent) AddOnce(groups, *entry.Parent);
  }
  return groups;
}

}  // namespace

std::vector<PollApi::RecentGroupDto> GroupRecentEntries(std::span<const HistoryMeta> entries, int limit) {
  std::vector<PollApi::RecentGroupDto> result;
  int budget = limit;
  for (Group& group : GroupFirstEntries(entries, limit)) {
    if (budget < 1) break;
    // False sorts before true, so the entry without a parent leads its group. Entries accessed at
    // the same time keep their order.
    std::ranges::stable_sort(group, {}, [](const HistoryMeta* entry) {
      return std::pair(entry->ParentId().has_value(), entry->History().Accessed);
    });
    std::vector<Guid> ids;
    // All groups draw on one budget. With a limit of 3, children A and C of P and B of Q make the
    // groups {P, A, C} and {Q, B}; the first uses up the budget and the second is dropped.
    for (size_t i = 0; i < group.size() && budget > 0; ++i, --budget) ids.push_back(group[i]->Id());
    result.push_back({std::move(ids)});
  }
  return result;
}

PollApi::Result PollCommand::Execute() const {
  const auto engine = Services.EngineOf(Session);
  // Read before the snapshot, so that a host that passes it back as `Since` misses no access.
  const DateTime updated = Services.Clock->UtcNow();
  const std::vector<HistoryMeta> entries = engine->GetModifiedHistoryMetas();

  std::vector<HistoryRecordDto> records;
  for (const HistoryMeta& entry : entries) {
    // An entry accessed exactly at `Since` is sent again rather than missed.
    if (!Since || entry.History().Accessed >= *Since) records.push_back(entry.ToLightDto());
  }
  return {.History = std::move(records),
          .RecentGroupped = GroupRecentEntries(entries, Services.Settings.RecentHistoryLimit),
          .RequestedMode = ToStringSafe(engine->Mode()),
          .ActiveSolvers = Services.Engine->CountActiveSolvers(),
          .Solvers = Services.Engine->CountSolvers(),
          .AvailableMemory = Services.Memory->AvailableMemory(),
          .TotalMemory = Services.Memory->TotalMemory(),
          .ServerId = Services.Engine->Id(),
          .EngineId = engine->Id(),
          .Updated = updated};
}

}  // namespace quandrel
