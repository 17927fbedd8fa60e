/*
 * Keeps the regrets of a solve in one block of floats for each call of Create, cut up by street
 * and player. The layout, built once from the tree, says at which row each decision starts, so a
 * lookup is a street index, a player and an offset. A street has to be created or selected before
 * its strategies can be locked or solved. Pointers to the sets stay good through Reset, but not
 * through ReleaseAll or another Create of the same street.
 */
#include "calculator/strategy_container.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "static/work/solver_work.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {

StrategyLayout::StrategyLayout(const StructureTree& tree) : ByNode(tree.Count()) {
  for (const Phase phase : kPostflopPhases) {
    for (const Owner owner : kOwners) {
      int& rows = RowCounts[phase][owner];
      // The running row count doubles as the next decision's first row: decisions with 2, 3 and 2
      // children start at rows 0, 2 and 5, and the count ends at 7. Both numberings restart for
      // each player and phase.
      for (int ordinal = 0; const int node : tree.NodesOf(phase, owner)) {
        ByNode[node] = {ordinal++, rows, static_cast<int>(tree[node].Children.size())};
        rows += ByNode[node].ChildrenCount;
      }
    }
  }
}

std::span<const float> StrategyStreetContainer::RowsOf(int first_node, int last_node) const {
  const StrategyLayout::Decision& last = layout_->ByNode[last_node];
  // The end is the row after the last decision's rows, so the first node may not come after the
  // last one in node order.
  return {contents_.Row(layout_->ByNode[first_node].FirstRow), contents_.Row(last.FirstRow + last.ChildrenCount)};
}

void StrategyStreetContainer::ApplyLock(int node, const Strategy& lock) {
  const CfrPlusStrategy strategy = (*this)[node];
  if (lock.Type == Strategy::ApplyType::CopyValues) {
    Preconditions::Equal(strategy.RangeSize(), lock.RangeSize, "strategy.RangeSize.Value");
    Preconditions::Equal(strategy.ChildrenCount(), lock.ChildrenCount, "strategy.ChildrenCount");
    for (int child = 0, next = 0; child < lock.ChildrenCount; ++child) {
      for (float& value : strategy.Row(child)) {
        // A NaN leaves the regret alone, so free pockets go on from what they had. Locked ones
        // store probabilities where regrets were: 0.7 and 0.3 add up to 1, and regret matching
        // plays them as 0.7 and 0.3.
        if (!std::isnan(lock.Values[next])) value = lock.Values[next];
        ++next;
      }
    }
  } else if (lock.Type == Strategy::ApplyType::ResetValues) {
    for (int child = 0; child < strategy.ChildrenCount(); ++child) std::ranges::fill(strategy.Row(child), 0.0f);
  }
  const size_t ordinal = layout_->ByNode[node].Ordinal;
  // Entries between the old end and this one start out unlocked. The resize can move the entries
  // that earlier views point to, so the view above is not asked for its lock after this.
  locks_.resize(std::max(locks_.size(), ordinal + 1));
  locks_[ordinal] = lock.LockMeta;
}

void StrategyStreetContainer::CopyFrom(const StrategyStreetContainer& source) {
  std::copy(source.contents_.Row(0), source.contents_.Row(source.contents_.Count()), contents_.Row(0));
  locks_ = source.locks_;
}

StrategyContainer::StrategyContainer(std::shared_ptr<const CfrStatic> cfr_static, Options options)
    : static_(std::move(cfr_static)),
      options_(options),
      layout_(static_->Tree()),
      sets_(static_->Streets().Streets().size()) {}

template <class Visit>
void StrategyContainer::ForEachSet(Visit visit) const {
  for (const auto& sets : sets_) {
    for (const Owner owner : kOwners) {
      if (sets[owner]) visit(*sets[owner], owner);
    }
  }
}

void StrategyContainer::Create(std::span<const Street* const> streets, const ControlToken& token) {
  const auto floats_of = [this](const Street& street, Owner owner) {
    return ContentSet::FloatsFor(layout_.RowCounts[street.Phase()][owner], street.RangeSize(owner));
  };
  size_t total = 0;
  for (const Street* street : streets) total += floats_of(*street, Owner::IP) + floats_of(*street, Owner::OOP);

  const std::shared_ptr<float[]> block = AllocateFloats(total);
  float* next = block.get();
  for (const Street* street : streets) {
    for (const Owner owner : kOwners) {
      // Each set shares ownership of the whole block through a pointer to its own part, so the
      // block goes when the last of these sets does. Replacing a street's set ends every view of
      // the old one.
      ContentSet contents(layout_.RowCounts[street->Phase()][owner], street->RangeSize(owner), {block, next});
      sets_[street->Index][owner] = std::make_unique<StrategyStreetContainer>(layout_, std::move(contents));
      next += floats_of(*street, owner);
    }
  }
  if (!options_.IsBiased) return;
  static_->Work()->Runner()->ForkJoin(streets.size(), [&](size_t index) {
    token.ThrowIfCancellationRequested();
    for (const Owner owner : kOwners) ApplyBias(*streets[index], owner);
  });
}

// The smallest normal float is enough to break the tie among regrets of 0, and any real regret swamps it.
void StrategyContainer::ApplyBias(const Street& street, Owner owner) {
  const int unbeaten = options_.IsBiased && street.StaticData() ? street.StaticData()->UnbeatenCount(owner) : 0;
  const auto is_leaf = [](const StructureNode* node) { return node->Meta.IsLeaf(); };
  for (const int node : static_->Tree().NodesOf(street.Phase(), owner)) {
    const auto& children = static_->Tree()[node].Children;
    if (std::ranges::none_of(children, is_leaf)) continue;
    const CfrPlusStrategy strategy = (*GetStrategy(street, owner))[node];
    for (int child = 0; child < strategy.ChildrenCount(); ++child) {
      // Over rows of 0, a decision with three actions of which one is a leaf starts these pockets
      // at 0, 1/2 and 1/2 instead of 1/3 each.
      if (!is_leaf(children[child]))
        std::ranges::fill(strategy.Row(child).last(unbeaten), std::numeric_limits<float>::min());
    }
  }
}

void StrategyContainer::Select(const StrategyContainer& source, std::span<const Street* const> streets) {
  // Any bias that this writes is overwritten by the copy. The source has to be another container,
  // since creating the streets here would discard the values to be copied.
  Create(streets);
  for (const Street* street : streets) {
    for (const Owner owner : kOwners) {
      GetStrategy(*street, owner)->CopyFrom(Preconditions::NotNull(source.GetStrategy(*street, owner), "source"));
    }
  }
}

void StrategyContainer::ReleaseAll() {
  for (auto& sets : sets_) sets = {};
}

void StrategyContainer::Reset() {
  ClearLocks();
  const std::span<const Street> streets = static_->Streets().Streets();
  static_->Work()->Runner()->ForkJoin(streets.size(), [&](size_t index) {
    for (const Owner owner : kOwners) {
      // Streets sit in the list at their own index, so one index serves both lists. The bias has
      // to come after the reset of the contents, which would wipe it.
      if (!sets_[index][owner]) continue;
      sets_[index][owner]->Contents().Reset();
      ApplyBias(streets[index], owner);
    }
  });
}

void StrategyContainer::ClearLocks() {
  ForEachSet([](StrategyStreetContainer& set, Owner) { set.ClearLocks(); });
}

std::optional<CfrPlusStrategy> StrategyContainer::TryGetStrategy(const StructureMeta& node, Runouts runouts) const {
  const Street* street = static_->Streets().Find(runouts, node.Phase);
  StrategyStreetContainer* set = street && node.Owner ? GetStrategy(*street, *node.Owner) : nullptr;
  return set ? std::optional((*set)[node.Index]) : std::nullopt;
}

std::optional<LocalRanges> StrategyContainer::GetLocalRanges(const StructureMeta& node, Runouts runouts) const {
  const std::optional<CfrPlusStrategy> strategy = TryGetStrategy(node, runouts);
  return strategy ? std::optional(strategy->ToLocalRanges()) : std::nullopt;
}

int64_t StrategyContainer::SizeOf() const {
  int64_t bytes = 0;
  ForEachSet([&](StrategyStreetContainer& set, Owner) { bytes += set.Contents().SizeOf(); });
  return bytes;
}

std::string StrategyContainer::ToString() const {
  Pair<int> counts;
  ForEachSet([&](StrategyStreetContainer&, Owner owner) { ++counts[owner]; });
  return ToStringHelper("StrategyContainer").Add(counts).ToString();
}

}  // namespace quandrel
