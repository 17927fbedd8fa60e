#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calculator/strategy.h"
#include "static/cfr_static.h"
#include "static/street/street_locator.h"

namespace quandrel {

/// Where the decisions' rows lie in the block of a player on a street. All streets of a phase share it.
/// Rows follow the order of the nodes.
struct StrategyLayout {
  struct Decision {
    int Ordinal = 0;  ///< Its place among the player's decisions of the phase.
    int FirstRow = 0;
    int ChildrenCount = 0;
  };

  explicit StrategyLayout(const StructureTree& tree);

  std::vector<Decision> ByNode;
  PhaseContainer<Pair<int>> RowCounts;
};

/// The strategies of one player on one street, in one block. `node` is always one of that player's decisions there.
class StrategyStreetContainer {
 public:
  StrategyStreetContainer(const StrategyLayout& layout, ContentSet contents)
      : layout_(&layout), contents_(std::move(contents)) {}

  CfrPlusStrategy operator[](int node) {
    const StrategyLayout::Decision& decision = layout_->ByNode[node];
    const LockMeta& lock = decision.Ordinal < std::ssize(locks_) ? locks_[decision.Ordinal] : unlocked_;
    return {contents_.Row(decision.FirstRow), contents_.Size(), decision.ChildrenCount, lock};
  }

  /// The memory of the decisions from `first_node` to `last_node`.
  std::span<const float> RowsOf(int first_node, int last_node) const;

  /// Writes the locked probabilities in place of the regrets, and takes over the lock state.
  void ApplyLock(int node, const Strategy& lock);

  /// Frees every pocket and keeps the values.
  void ClearLocks() { locks_.clear(); }

  /// Takes the values and lock states of a set of the same street and player.
  void CopyFrom(const StrategyStreetContainer& source);

  ContentSet& Contents() { return contents_; }

 private:
  const StrategyLayout* layout_;
  ContentSet contents_;
  std::vector<LockMeta> locks_;  ///< By ordinal, up to the last decision that was locked.
  LockMeta unlocked_;
};

/// The strategies of a solve, for the streets that it has been given. A lookup never creates anything.
///
/// It takes no lock. Its owner keeps readers away from a pass that updates regrets, and from the calls that change it.
class StrategyContainer {
 public:
  struct Options {
    /// Starts a river pocket that nothing beats on the actions that keep the hand going.
    bool IsBiased = false;
  };

  /// With no streets.
  StrategyContainer(std::shared_ptr<const CfrStatic> cfr_static, Options options);
  explicit StrategyContainer(std::shared_ptr<const CfrStatic> cfr_static)
      : StrategyContainer(std::move(cfr_static), {}) {}

  StrategyContainer(const StrategyContainer&) = delete;

  const std::shared_ptr<const CfrStatic>& Static() const { return static_; }

  /// Gives both players fresh strategies on these streets, in one block of memory that lives until all are released.
  void Create(std::span<const Street* const> streets, const ControlToken& token = {});
  void Create(Phase phase, const ControlToken& token = {}) { Create(static_->Streets().StreetsOf(phase), token); }

  /// Creates these streets with the values and lock states that `source`, which has them, holds now.
  void Select(const StrategyContainer& source, std::span<const Street* const> streets);
  void Select(const StrategyContainer& source, Phase phase) { Select(source, static_->Streets().StreetsOf(phase)); }

  void ReleaseAll();

  /// Makes every strategy as it was created, and unlocked.
  void Reset();
  void ClearLocks();

  /// Null for a street that was not created.
  StrategyStreetContainer* GetStrategy(const Street& street, Owner owner) const {
    return sets_[street.Index][owner].get();
  }

  /// None for a node where nobody acts, and for runouts that lead to no created street of its phase.
  std::optional<CfrPlusStrategy> TryGetStrategy(const StructureMeta& node, Runouts runouts) const;

  /// A copy of that strategy's probabilities.
  std::optional<LocalRanges> GetLocalRanges(const StructureMeta& node, Runouts runouts) const;

  /// The bytes of all values.
  int64_t SizeOf() const;

  std::string ToString() const;

 private:
  void ApplyBias(const Street& street, Owner owner);

  template <class Visit>
  void ForEachSet(Visit visit) const;

  std::shared_ptr<const CfrStatic> static_;
  Options options_;
  StrategyLayout layout_;
  std::vector<Pair<std::unique_ptr<StrategyStreetContainer>>> sets_;  ///< By street index.
};

}  // namespace quandrel
