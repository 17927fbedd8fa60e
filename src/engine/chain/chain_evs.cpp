#include "engine/chain/chain_evs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/accessor/solver_accessor.h"
#include "solver/exploitability/exploitability.h"
#include "static/street/street_locator.h"
#include "static/street/street_values.h"

namespace quandrel {
namespace {

/// One solution's side of the node at which a child starts.
class Junction {
 public:
  Junction(const ISolverAccessor& accessor, const ChainEntry& child, Owner player)
      : accessor_(accessor),
        node_(Preconditions::NotNull(accessor.Static()->Tree().MetaByKey(child.Root), "node")),
        runouts_(child.Runouts),
        player_(player),
        pockets_(Preconditions::NotNull(accessor.Static()->Streets().Find(runouts_, node_.Phase), "street")
                     .Pockets(player)) {}

  const StreetPockets& Pockets() const { return pockets_; }
  Counterfactual Values() const { return QD_GUARD(NotNull, accessor_.GetCounterfactual(node_, player_, runouts_)); }
  Cumulative Reach() const { return QD_GUARD(NotNull, accessor_.GetCumulative(node_, player_, runouts_)); }

 private:
  const ISolverAccessor& accessor_;
  const StructureMeta& node_;
  Runouts runouts_;
  Owner player_;
  const StreetPockets& pockets_;
};

/// The weight of all deals of the game, which turns a sum of counterfactual values into an expected value.
double TotalWeight(const Street& flop, Owner player) {
  const PocketWeights weights = ComputeFullWeights(flop, {}, {}, player);
  double total = 0;
  for (int i = 0; i < flop.RangeSize(player); ++i) total += double{weights[i]} * flop.Pockets(player).GroupSize(i);
  return total;
}

/// What the player gains, over all deals, where the child's values take the place of the parent's.
double TotalGain(const Junction& parent, const Junction& child) {
  const Counterfactual after = child.Values();
  const Counterfactual before = parent.Values();
  const Cumulative reach = parent.Reach();
  double gain = 0;
  // Under suit symmetry the flop and this street group their pockets differently, so every member counts.
  for (const Pocket pocket : child.Pockets().Members()) {
    const int position = parent.Pockets().IndexOf(pocket);
    if (position < 0) continue;
    const double difference = double{after[child.Pockets().IndexOf(pocket)]} - before[position];
    if (std::isfinite(difference)) gain += difference * reach[position];
  }
  return gain;
}

/// How many runouts of the top-level game the child's cards stand for. Under suit symmetry the child is solved for the
/// representative of a class and plays on each member, as its parent does, so each member gains alike.
double RunoutsStoodFor(const CfrStatic& top, Runouts runouts) {
  const RunoutsLocator& locator = top.Streets().RunoutsLocator();
  const int found = locator.ClassOf(runouts);
  return found < 0 ? 1 : static_cast<double>(locator.Classes()[found].Members.size());
}

Pair<double> JunctionDelta(const CfrStatic& top, const ChainEntry& parent, const ChainEntry& child) {
  Preconditions::NotNull(child.Builder->Work()->GetRoots(), "target.Work.Roots");
  const auto before = parent.GetIfOpen()->GetAccessorForRunouts(child.Runouts);
  const auto after = child.GetIfOpen()->GetAccessorForRunouts(child.Runouts);
  if (!before || !after) return {};
  const double runouts = RunoutsStoodFor(top, child.Runouts);
  return MakePair([&](Owner player) {
    const double total = TotalWeight(before->Static()->Streets().Root(), player);
    return total > 0 ? runouts * TotalGain({*before, child, player}, {*after, child, player}) / total : 0;
  });
}

/// The line without the children that a later one has solved again, which no longer count.
std::vector<ChainEntry> StillPlayed(std::span<const ChainEntry> line) {
  std::vector<ChainEntry> played = {line.front()};
  for (const ChainEntry& child : line.subspan(1)) {
    const auto is_replaced = [&](const ChainEntry& earlier) { return child.Contains(earlier); };
    played.erase(std::remove_if(played.begin() + 1, played.end(), is_replaced), played.end());
    played.push_back(child);
  }
  return played;
}

/// The solution that played the child's subtree before it. Its parent may have been made on another branch.
const ChainEntry& PlayedBefore(const ChainEntry& child, std::span<const ChainEntry> earlier) {
  return *std::find_if(earlier.rbegin(), earlier.rend() - 1,
                       [&](const ChainEntry& entry) { return entry.Contains(child); });
}

std::optional<Pair<double>> CombineEvs(std::span<const ChainEntry> line) {
  const CfrStaticBuilder& top = *line.front().Builder;
  Preconditions::IsNull(top.Work()->GetRoots(), "rootProvider.Work.Roots");
  const std::shared_ptr<const Exploitability> exploitability = line.front().GetIfOpen()->GetStatistics().Exploitability;
  std::optional<Pair<double>> evs = exploitability ? exploitability->ComputeEvs(&top) : std::nullopt;
  if (!evs) return std::nullopt;

  const std::shared_ptr<const CfrStatic> top_static = line.front().GetIfOpen()->Static();
  for (size_t i = 1; i < line.size(); ++i) {
    const Pair<double> delta = JunctionDelta(*top_static, PlayedBefore(line[i], line.first(i)), line[i]);
    for (const Owner player : kOwners) (*evs)[player] += delta[player];
  }
  return Exploitability::EstimateScale(evs, top.Work()->IsChipModel(), exploitability->Scale());
}

}  // namespace

std::optional<Pair<double>> ComputeChainEvs(std::span<const ChainEntry> line) {
  // A line that has lost its top has nothing to add its gains to.
  if (line.front().Builder->Work()->GetRoots()) return std::nullopt;
  for (const ChainEntry& entry : line) {
    if (!entry.AllowData || !entry.GetIfOpen()) return std::nullopt;
  }
  try {
    return CombineEvs(StillPlayed(line));
  } catch (...) {
    if (IsCancellation(std::current_exception())) throw;
    return std::nullopt;
  }
}

}  // namespace quandrel
