/*
 * Works out which pockets of a street are locked, and to what probabilities, from entries that may
 * be written for any of the symmetric runouts the street stands for. The constructor files the
 * entries by street and node, in their given order. `Play` then joins those that hold on a
 * street's runouts into one set of rows, with NaN for free pockets; applying locks, reading locked
 * rows, testing for fixed ranges and finding clashes all go through it. After construction the
 * methods only read the container, which lets streets be worked on in parallel.
 */
#include "solver/locks/strategy_lock_container.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>

#include <boost/dynamic_bitset.hpp>

#include "cards/pocket_set.h"
#include "solver/locks/lock_entries.h"
#include "static/street/street_locator_lite.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

/// A street with its pocket lists and nothing else, which is all that a lock reads.
Street BareStreet(Runouts runouts, const CfrStaticBuilder& builder) {
  return {.Runouts = runouts,
          .Meta = std::make_shared<StreetMeta>(StreetMeta{.Lite = builder.StreetLocatorLite->GetMetaLite(runouts)})};
}

/// NaN for a pocket that stays free.
float ProbabilityOf(const Strategy& strategy, int pocket, int action) {
  // Values lie action by action: with 3 pockets, action 1 of pocket 2 is at 1 * 3 + 2 = 5. A NaN
  // makes the sum NaN, which does not equal 0, and so comes out again; a column of zeros gives
  // each action the same share.
  float sum = 0;
  for (int i = 0; i < strategy.ChildrenCount; ++i) sum += strategy.Values[i * strategy.RangeSize + pocket];
  return sum == 0 ? 1.0f / float(strategy.ChildrenCount) : strategy.Values[action * strategy.RangeSize + pocket] / sum;
}

/// A runout that a street stands for, with the way from the street's suits to its own, and the entry that holds there.
struct Member {
  Runouts Cards;
  SuitMapper Mapper;
  // The place among the node's locks; a higher one is later.
  int Entry = 0;
  const StrategyLock* Lock = nullptr;
};

/// A hand alike with a pocket of the street, and what its member's entry locks it to.
struct LockedHand {
  std::pair<Runouts, Pocket> Hand;
  int Entry = 0;
  // A view into the `StrategyLock`, which must outlive it.
  std::span<const float> Row;

  /// The later entry wins, and of one entry the first hand.
  bool Outranks(const LockedHand& other) const {
    return Entry != other.Entry ? Entry > other.Entry : Hand < other.Hand;
  }
};

}  // namespace

std::shared_ptr<const StrategyLockContainer> StrategyLockContainer::FromEntries(const CfrStaticBuilder& builder,
                                                                                std::vector<LockEntry> entries) {
  std::shared_ptr<const StrategyLockContainer> container(new StrategyLockContainer(builder, std::move(entries)));
  // Null stands for no locks, also when entries were given but none is both readable and in place.
  return container->CountLocks() > 0 ? container : nullptr;
}

StrategyLockContainer::StrategyLockContainer(const CfrStaticBuilder& builder, std::vector<LockEntry> entries)
    : entries_(std::move(entries)) {
  const std::shared_ptr<const RunoutsLocator> runouts = builder.StreetLocatorLite->RunoutsLocator();
  for (const SuitMapper mapper : SuitMapper::All) {
    if (runouts->IsSymmetry(mapper)) symmetries_.push_back(mapper);
  }
  for (const LockEntry& entry : entries_) {
    const StructureMeta& node = ValidateLock(entry, builder.Tree()).Meta;
    // Entries where no player acts, or whose filter fits no runout of the node's street, stay in
    // `entries_` but lock nothing.
    if (!node.Owner || entry.RunoutsFilter.ToRunouts(node.Phase, builder.Work()->Flop()).empty()) continue;
    locks_[node.Phase][node.Index].emplace_back(entry, node);
  }
}

// True if the filter lets through at least one runout symmetric with the given one.
bool StrategyLockContainer::Covers(RunoutsFilter filter, Runouts runouts) const {
  return std::ranges::any_of(symmetries_, [&](SuitMapper mapper) {
    const Runouts member = runouts.Map(mapper);
    return filter.Covers({member.Turn, member.River});
  });
}

void StrategyLockContainer::ApplyTo(StrategyContainer& strategies, const ControlToken& token) const {
  const std::span<const Street> streets = strategies.Static()->Streets().Streets();
  // Each task handles one street. Cancellation is checked as a street begins, so streets already
  // done keep their locks.
  strategies.Static()->Work()->Runner()->ForkJoin(streets.size(), [&](size_t index) {
    token.ThrowIfCancellationRequested();
    ApplyTo(strategies, streets[index]);
  });
}

void StrategyLockContainer::ApplyTo(StrategyContainer& strategies, const Street& street) const {
  for (const auto& [node, locks] : locks_[street.Phase()]) {
    const StructureMeta& meta = strategies.Static()->Tree()[node].Meta;
    StrategyStreetContainer* set = strategies.GetStrategy(street, meta.Owner.value());
    if (!set) continue;
    const std::optional<Played> played = Play(meta, locks, street);
    if (played && played->Rows.LockMeta.Type != LockMeta::LockType::None) set->ApplyLock(node, played->Rows);
  }
}

// Whether locks settle each choice on the way to the node, for every pocket that can still be
// there. A pocket locked to probability 0 for the path's action drops out, and may be free at the
// decisions visited after that. With no decisions on the way the answer is true.
bool StrategyLockContainer::FixesRangesAt(const StructureNode& node, Runouts runouts,
                                          const CfrStaticBuilder& builder) const {
  Pair<PocketSet> gone;
  const std::vector<StructureNode::Edge> path = node.Ancestors();
  for (const StructureNode::Edge& step : std::views::reverse(path)) {
    const StructureMeta& decision = step.Parent->Meta;
    // A single child leaves the ranges as they are, locked or not.
    if (decision.Children.size() < 2) continue;
    const Street street = BareStreet(runouts.ForPhase(decision.Phase), builder);
    const std::optional<Played> played = Play(decision, street.Runouts, builder);
    if (!played) return false;

    const StreetPockets& pockets = street.Pockets(*decision.Owner);
    for (const Pocket pocket : pockets.Members()) {
      if (gone[*decision.Owner].Contains(pocket) || !runouts.ToCardsSet().Compatible(pocket)) continue;
      const float probability = ProbabilityOf(played->Rows, pockets.IndexOf(pocket), step.Position);
      if (std::isnan(probability)) return false;
      if (probability == 0) gone[*decision.Owner].Add(pocket);
    }
  }
  return true;
}

// Null when no entry covers any of the street's runouts. Rows without a locked pocket differ from
// that: entries hold there, but lock nothing.
std::optional<StrategyLockContainer::Played> StrategyLockContainer::Play(const StructureMeta& node,
                                                                         const std::vector<StrategyLock>& locks,
                                                                         const Street& street) const {
  // On each runout the last entry that covers it holds, even one that locks nothing.
  std::vector<Member> members;
  bool is_covered = false;
  for (const SuitMapper mapper : symmetries_) {
    const Runouts cards = street.Runouts.Map(mapper);
    const auto last =
        std::ranges::find_if(std::views::reverse(locks), [&](const auto& lock) { return lock.Covers(cards); });
    if (last == std::views::reverse(locks).end()) continue;
    is_covered = true;
    const int entry = static_cast<int>(&*last - locks.data());
    // An unreadable entry still hides the earlier ones on its runout, but adds no member.
    if (last->IsReadable()) members.push_back({cards, mapper, entry, &*last});
  }
  if (!is_covered) return std::nullopt;

  const StreetPockets& pockets = street.Pockets(node.Owner.value());
  const int children = static_cast<int>(node.Children.size());
  const HandCards board = HandCards::Of(street.CommunityCards());

  Played played{.Rows = {.RangeSize = pockets.Count(), .ChildrenCount = children}};
  played.Rows.Values.assign(static_cast<size_t>(pockets.Count()) * children, std::numeric_limits<float>::quiet_NaN());
  boost::dynamic_bitset<> unlocked(pockets.Count());
  for (int position = 0; position < pockets.Count(); ++position) {
    const Pocket listed = pockets[position];
    // A suit mapping keeps a hand's category on the board mapped with it. Made only where a range leaves it to
    // decide, since on a flop it is costly.
    std::optional<HandClassification> category;
    std::optional<LockedHand> chosen, first;
    for (const Member& member : members) {
      // One listed pocket stands for all its symmetric hands; the mapper gives the one meant on
      // this member's runout.
      const Pocket pocket = member.Mapper.Map(listed);
      int key = member.Lock->RangeKeyOf(pocket);
      if (key == StrategyLock::kNoKey && member.Lock->HasCategories()) {
        if (!category) category = HandCategories::Classify(board, listed);
        key = member.Lock->CategoryKeyOf(*category);
      }
      if (key == StrategyLock::kNoKey) continue;
      const LockedHand hand{{member.Cards, pocket}, member.Entry, member.Lock->Probabilities(key)};
      // Say hearts and diamonds are symmetric, and one entry gives AhKh and AdKd different rows.
      // Both are the same listed pocket, which takes the row of the hand that compares lower; a
      // row from a later entry would beat both.
      if (!chosen || hand.Outranks(*chosen)) chosen = hand;
      if (!first) first = hand;
      // Comparing with the first row is enough, since two unlike rows cannot both equal it. Only
      // the first clash is kept.
      if (!played.Clash && !std::ranges::equal(hand.Row, first->Row)) played.Clash = {&node, first->Hand, hand.Hand};
    }
    unlocked[position] = !chosen;
    for (int action = 0; chosen && action < children; ++action) {
      played.Rows.Values[action * pockets.Count() + position] = chosen->Row[action];
    }
  }
  played.Rows.LockMeta = LockMeta::Create(std::move(unlocked));
  return played;
}

std::optional<StrategyLockContainer::Played> StrategyLockContainer::Play(const StructureMeta& node, Runouts runouts,
                                                                         const CfrStaticBuilder& builder) const {
  const auto locks = locks_[node.Phase].find(node.Index);
  if (locks == locks_[node.Phase].end()) return std::nullopt;
  // The runouts may reach past the node's street, so they are cut back to it.
  return Play(node, locks->second, BareStreet(runouts.ForPhase(node.Phase), builder));
}

std::optional<Strategy> StrategyLockContainer::LockedRowsAt(const StructureMeta& node, Runouts runouts,
                                                            const CfrStaticBuilder& builder) const {
  std::optional<Played> played = Play(node, runouts, builder);
  if (!played || played->Rows.LockMeta.Type == LockMeta::LockType::None) return std::nullopt;
  return std::move(played->Rows);
}

std::optional<LockClash> StrategyLockContainer::FindClash(const CfrStaticBuilder& builder,
                                                          const RunoutsLocator& locator) const {
  // With a single symmetry each listed pocket gets at most one row, so nothing can differ.
  if (symmetries_.size() < 2) return std::nullopt;
  for (const Phase phase : kPostflopPhases) {
    for (const auto& [index, locks] : locks_[phase]) {
      const StructureMeta& node = builder.Tree()[index].Meta;
      for (const RunoutsNodeConvolution& group : locator.Classes()) {
        // One runout per class will do, as `Play` goes through the symmetric ones itself.
        const Runouts runouts = group.Representative();
        if (runouts.Phase() != phase) continue;
        const std::optional<Played> played = Play(node, locks, BareStreet(runouts, builder));
        // The clash points to the node in the builder's tree, which must outlive it.
        if (played && played->Clash) return played->Clash;
      }
    }
  }
  return std::nullopt;
}

int64_t StrategyLockContainer::CountLocks() const {
  int64_t count = 0;
  for (const auto& by_node : locks_.Values) {
    // An entry without pockets counts too, as it has no key that fails to parse.
    for (const auto& [node, locks] : by_node) count += std::ranges::count_if(locks, &StrategyLock::IsReadable);
  }
  return count;
}

std::string StrategyLockContainer::ToString() const {
  return ToStringHelper("StrategyLockContainer")
      .AddNamed("StrategyLocks", CountLocks())
      .AddNamed("LocksEntries", entries_.size())
      .ToString();
}

}  // namespace quandrel
