/*
 * Converts a solve's key between its working form and its JSON record, and validates, compares,
 * hashes and prints it. `FromDto` splits the flat record into plain members and a shared,
 * immutable container for the context, and keeps the record itself as `Source`. `ToDto` hands that
 * record back while it still matches the members, and otherwise builds a new one. Merging is done
 * on records, so it passes through both conversions.
 */
#include "domain/task/compound_task_key.h"

#include <utility>

#include <boost/container_hash/hash.hpp>

#include "cards/cards_set.h"
#include "domain/task/compound_task_key_dto.h"
#include "domain/task/dto_mapping.h"
#include "domain/task/optional_members.h"
#include "domain/task/solver_task_container.h"
#include "utilities/phase.h"
#include "utilities/preconditions.h"
#include "utilities/text/multiline.h"

namespace quandrel {
namespace {

using namespace Preconditions;

/// Copies the context, which the key's record holds flat, in either direction.
template <class From, class To>
void CopyContext(const From& from, To& to) {
  // Both conversions rely on this list: a context member missing here would be lost on the way in
  // and on the way out.
  to.Meta = from.Meta;
  to.GameHistory = from.GameHistory;
  to.Tournament = from.Tournament;
  to.BlindStructure = from.BlindStructure;
  to.MttSettings = from.MttSettings;
  to.BatchMeta = from.BatchMeta;
  to.HasSmallBlind = from.HasSmallBlind;
  to.Sizing = from.Sizing;
}

SolverTaskContext ContextOf(const CompoundTaskKeyDto& dto) {
  SolverTaskContext context;
  CopyContext(dto, context);
  return context;
}

/// All but the container, whose canonical text costs as much as the batch's flops that it may hold.
CompoundTaskKey MembersOutsideContext(const CompoundTaskKeyDto& dto) {
  return {.Task = ConvertIfPresent(dto.Task, [](const SolverTaskDto& task) { return ToSolverTask(task); }),
          .Locks = LockEntry::FromDtos(dto.Locks),
          .TargetExploitability = dto.TargetExploitability,
          .TreeEnhancer = dto.TreeEnhancer,
          .Pure = dto.Pure,
          .SourceId = dto.SourceId};
}

/// Whether the key holds what `dto` does. Members that are equal have equal texts, and a record and its key share the
/// flops of a batch, so the context is compared member by member first; only members that differ, as a NaN does from
/// itself, are written out to be compared as texts.
bool Restates(const CompoundTaskKeyDto& dto, const CompoundTaskKey& key) {
  CompoundTaskKey members = MembersOutsideContext(dto);
  // Borrowing the key's own container makes the == below test only the members outside the
  // context.
  members.Container = key.Container;
  if (!(members == key)) return false;
  SolverTaskContext context = ContextOf(dto);
  // A key without a container matches only a record whose context is all defaults.
  if (key.Container ? context == *key.Container : context == SolverTaskContext()) return true;
  const std::shared_ptr<const SolverTaskContainer> written = SolverTaskContainer::NullIfEmpty(std::move(context));
  // Reached when the direct comparison fails. An empty context becomes null here, and null matches
  // only a key without a container.
  return written ? key.Container && *written == *key.Container : !key.Container;
}

void ValidateTable(const SolverMetaDto& meta) {
  // Later checks lean on earlier ones: equal lengths make `stacks[seat]` valid for each bet, and
  // the position ranges let `ValidateAgreement` index both lists. With 6 stacks and 6 bets,
  // positions 0 to 5 pass.
  const std::vector<double>& stacks = QD_GUARD(NotNull, meta.Stacks);
  const std::vector<double>& bets = QD_GUARD(NotNull, meta.Bets);
  const int seats = static_cast<int>(Equal(stacks.size(), bets.size(), "stacks and bets length should match"));
  NotEqual(meta.IpPosition, meta.OopPosition, "ip/oop positions can't be the same");
  QD_GUARD(InRange, meta.IpPosition, 0, seats - 1);
  QD_GUARD(InRange, meta.OopPosition, 0, seats - 1);
  // A NaN amount does not satisfy >= 0, so it is refused along with negative ones.
  const auto is_amount = [](double amount, int) { return amount >= 0; };
  AllMatch(stacks, is_amount, "meta.Stacks");
  AllMatch(bets, is_amount, "meta.Bets");
  // A bet equal to the whole stack is allowed.
  AllMatch(
      bets, [&](double bet, int seat) { return stacks[seat] >= bet; }, "Bets can't be bigger than stacks");
}

// Requires `ValidateTable` to have passed, since the lists are dereferenced and indexed without
// further checks. Both players must have put in the same preflop bet, the task's.
void ValidateAgreement(const SolverMetaDto& meta, const SolverTask& task) {
  const std::vector<double>& stacks = *meta.Stacks;
  const std::vector<double>& bets = *meta.Bets;
  Equal(stacks[meta.IpPosition], task.Stacks.IP, "meta.Stacks[meta.IpPosition]");
  Equal(stacks[meta.OopPosition], task.Stacks.OOP, "meta.Stacks[meta.OopPosition]");
  Equal(bets[meta.IpPosition], task.PreflopBet, "meta.Bets[meta.IpPosition]");
  Equal(bets[meta.OopPosition], task.PreflopBet, "meta.Bets[meta.OopPosition]");
  // The bets of the seats outside the solve form the dead pot. With bets 20, 20, 5, 10 and the two
  // players in seats 0 and 1, it is 5 + 10 = 15.
  double dead_pot = 0;
  for (int seat = 0; seat < std::ssize(bets); ++seat) {
    if (seat != meta.IpPosition && seat != meta.OopPosition) dead_pot += bets[seat];
  }
  Equal(dead_pot, task.DeadPot,
        "meta.Bets.Select((b, i) => i == meta.IpPosition || i == meta.OopPosition ? 0 : b).Sum()");
}

std::string LocksText(const std::vector<LockEntry>& locks) {
  std::vector<std::string> places;
  // A lock without a node still gets its colon, so its text begins with ":".
  for (const LockEntry& lock : locks) places.push_back(lock.NodeId.value_or("") + ":" + lock.RunoutsFilter.ToText());
  return ToStringEnumerable(places) + " locks";
}

}  // namespace

CompoundTaskKey CompoundTaskKey::FromDto(CompoundTaskKeyDto dto) {
  CompoundTaskKey key = MembersOutsideContext(dto);
  key.Container = SolverTaskContainer::NullIfEmpty(ContextOf(dto));
  // Comes last because it moves `dto` away, and the lines above still read it.
  key.Source = std::make_shared<const CompoundTaskKeyDto>(std::move(dto));
  return key;
}

CompoundTaskKeyDto CompoundTaskKey::ToDto() const {
  // Members can be changed after reading without touching `Source`, so it must be checked before
  // it is returned.
  if (Source && Restates(*Source, *this)) return *Source;
  CompoundTaskKeyDto dto{.Task = ConvertIfPresent(Task, ToSolverTaskDto),
                         .Locks = LockEntry::ToDtos(Locks),
                         .TargetExploitability = TargetExploitability,
                         .TreeEnhancer = TreeEnhancer,
                         .Pure = Pure,
                         .SourceId = SourceId};
  if (Container) CopyContext(*Container, dto);
  return dto;
}

CompoundTaskKey CompoundTaskKey::Merge(const CompoundTaskKey& first, const std::optional<CompoundTaskKey>& second) {
  // Without a second key, `first` is returned whole, with its own source; a merged key has the
  // merged record as its source.
  return second ? FromDto(first.ToDto().MergeWith(second->ToDto())) : first;
}

void CompoundTaskKey::Validate(const QuandrelSettings& settings) const {
  if (Container && Container->Meta) {
    ValidateTable(*Container->Meta);
    // Table data without a task is a failure, whereas a key with neither passes at the return
    // below.
    ValidateAgreement(*Container->Meta, QD_GUARD(NotNull, Task));
  }
  if (!Task) return;
  Task->Validate(settings);
  Equal(CardsSet::Parse(*Task->Flop).Count(), CommunityCardsCount(Phase::Flop), "Flop should be 3 cards ");
}

SolverTaskContext CompoundTaskKey::Context() const {
  return Container ? SolverTaskContext(*Container) : SolverTaskContext();
}

bool CompoundTaskKey::HasTargetExploitability() const {
  // An absent `Pure` counts as pure; only an explicit false rules the target out. In that case the
  // task is not looked at, but otherwise it must be present.
  return Pure != false && !QD_GUARD(NotNull, Task).Control && TargetExploitability;
}

CompoundTaskKey CompoundTaskKey::WithoutLocks() const {
  // A key without locks comes back unchanged, so it keeps any roots and source entry it has.
  if (HasNoLocks()) return *this;
  // The values follow the declaration order of the members. `Source` is left out and stays null,
  // as the old record no longer describes this key.
  CompoundTaskKey unlocked{Task, {}, Container, TargetExploitability, TreeEnhancer, Pure, std::nullopt};
  if (unlocked.Task) unlocked.Task->Roots.reset();
  return unlocked;
}

CompoundTaskKey CompoundTaskKey::DeepClone() const {
  // `Source` is omitted, so `ToDto` on the copy builds a fresh record. The container is shared,
  // which is harmless as it is const.
  return {Task, Locks, Container, TargetExploitability, TreeEnhancer, Pure, SourceId};
}

std::string CompoundTaskKey::ToString() const {
  ToStringHelper text("CompoundTaskKey");
  text.Add(Task);
  if (!HasNoLocks()) text.Add(LocksText(Locks));
  if (Container) text.AddNamed("Container", Container);
  if (TargetExploitability) text.AddNamed("TargetExploitability", TargetExploitability);
  if (TreeEnhancer) text.AddNamed("TreeEnhancer", TreeEnhancer);
  // Tests presence, not value: a `Pure` of false is still printed.
  if (Pure) text.AddNamed("Pure", Pure);
  if (SourceId) text.AddNamed("SourceId", SourceId);
  return text.ToString();
}

std::string CompoundTaskKey::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("CompoundTaskKey", indent)
      .Append(Task, "Task")
      .Append(LocksText(Locks), "Locks")
      .Append(Container, "Container")
      .Append(TargetExploitability, "TargetExploitability")
      .Append(TreeEnhancer, "TreeEnhancer")
      .Append(Pure, "Pure")
      .Append(SourceId, "SourceId")
      .ToString();
}

bool CompoundTaskKey::operator==(const CompoundTaskKey& other) const {
  return Task == other.Task && Locks == other.Locks && TargetExploitability == other.TargetExploitability &&
         TreeEnhancer == other.TreeEnhancer && Pure == other.Pure && SourceId == other.SourceId &&
         (Container == other.Container || (Container && other.Container && *Container == *other.Container));
}

// Keys that differ only in other members, such as the locks, share a hash and are told apart by
// ==. Any member added here must also take part in ==, or equal keys could hash differently.
size_t hash_value(const CompoundTaskKey& key) {
  size_t hash = 0;
  boost::hash_combine(hash, key.Task);
  boost::hash_combine(hash, key.TargetExploitability);
  return hash;
}

}  // namespace quandrel
