/*
 * Builds and holds one summary per river, in slots by street index. Fill forks over the turns and
 * again over the rivers of each, and a turn's reach at its draws is calculated once for its
 * rivers. Add and Find look the street up first, so both give null for runouts that no river
 * street has.
 */
#include "solver/accessor/river_runouts_backup.h"

#include "calculator/node_values.h"
#include "solver/accessor/river_summarizer.h"
#include "utilities/concurrency/concurrent_pool.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

DrawReach ReachAtDraws(const StrategyContainer& strategies, const Street& turn) {
  const StructureTree& tree = strategies.Static()->Tree();
  return MakePair([&](Owner owner) {
    std::vector<Cumulative> reach;
    // The summarizer finds a draw's reach by its position among the river's semi-roots, so this
    // order must match theirs.
    for (const int draw : tree.NodesOf(Phase::Turn, StructureType::Draw)) {
      reach.push_back(RequireCumulative(strategies, tree[draw].Meta, owner, turn.Runouts));
    }
    return reach;
  });
}

}  // namespace

RiverRunoutsBackup::RiverRunoutsBackup(std::shared_ptr<const CfrStatic> cfr_static)
    : static_(std::move(cfr_static)),
      layout_(std::make_shared<const RiverLayout>(static_->Tree())),
      data_(static_->Streets().Streets().size()) {}

void RiverRunoutsBackup::Fill(const CfrCalculator& calculator, const StrategyContainer& strategies,
                              const ControlToken& token) {
  // Emptied first, so a cancelled pass leaves no summary from an earlier fill.
  data_.assign(data_.size(), std::nullopt);
  // A summarizer keeps the state of the river at hand in its members, so tasks rent one instead of
  // sharing it.
  ConcurrentPool<RiverSummarizer> summarizers([&] { return RiverSummarizer(calculator, strategies, *layout_); });
  const QdTask& runner = *static_->Work()->Runner();
  const auto turns = static_->Streets().StreetsOf(Phase::Turn);
  runner.ForkJoin(turns.size(), [&](size_t turn) {
    token.ThrowIfCancellationRequested();
    const DrawReach draws = ReachAtDraws(strategies, *turns[turn]);
    runner.ForkJoin(turns[turn]->Children.size(), [&](size_t child) {
      const Street& river = *turns[turn]->Children[child];
      RiverData data(river.Runouts, layout_);
      summarizers.Rent()->Summarize(river, draws, token, data);
      // Each task writes the slot of its own river and the vector is not resized, so this needs no
      // lock.
      data_[river.Index] = std::move(data);
    });
  });
}

RiverData* RiverRunoutsBackup::Add(Runouts runouts) {
  const Street* river = static_->Streets().Find(runouts, Phase::River);
  return river ? &data_[river->Index].emplace(runouts, layout_) : nullptr;
}

const RiverData* RiverRunoutsBackup::Find(Runouts runouts) const {
  const Street* river = static_->Streets().Find(runouts, Phase::River);
  return river && data_[river->Index] ? &*data_[river->Index] : nullptr;
}

std::vector<const RiverData*> RiverRunoutsBackup::Data() const {
  std::vector<const RiverData*> items;
  for (const std::optional<RiverData>& data : data_) {
    if (data) items.push_back(&*data);
  }
  return items;
}

}  // namespace quandrel
