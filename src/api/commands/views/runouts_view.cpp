/*
 * Lists, for both players, the values of a turn or river node on each card that can come. The
 * node's base street is located first, and its child streets each stand for one or more such
 * cards. Values come either from stored river summaries or from an accessor, never from a mix of
 * the two. Each street is evaluated once, and its values are then repeated for the cards it stands
 * for, named in the host's suits.
 */
#include "api/commands/views/runouts_view.h"

#include <algorithm>

#include "api/commands/views/viewed_node.h"
#include "engine/activity/accessor_provider.h"
#include "solver/accessor/river_data.h"
#include "solver/accessor/street_info_builder.h"
#include "static/street/street_locator.h"

namespace quandrel {
namespace {

using GetAggregatedRunoutsInfoApi::Frame;
using GetAggregatedRunoutsInfoApi::PlayerData;

std::vector<double> Widen(std::span<const float> values) { return {values.begin(), values.end()}; }

Pair<PlayerData> FromSummary(const RiverData& river, const StructureMeta& node, const StructureEvs& shifts) {
  return MakePair([&](Owner player) {
    const auto [ev, equity] = river.GetPoint(node.Index, player);
    // The shift of this node and player is taken off, so an expected value of 12 with a shift of 5
    // is given as 7.
    PlayerData data{.Ev = ev - shifts.GetShift(node.Index, player), .Equity = equity};
    // The summary keeps the strategy of whoever acts, and both players see it.
    const std::span<const float> frequencies = river.GetStrategy(node.Index);
    if (!frequencies.empty()) data.Probabilities = Widen(frequencies);
    return data;
  });
}

/// Raises the accessor's report for runouts that it does not answer for, as a view of the node on them does.
Pair<PlayerData> FromPockets(const ISolverAccessor& accessor, const StructureMeta& node, Runouts runouts) {
  accessor.ThrowIfError(node, runouts);
  StreetInfoBuilder info(accessor, node, runouts);
  return MakePair([&](Owner player) {
    PlayerData data{.Ev = info.Average(player, info.GetEvs(player)),
                    .Equity = info.Average(player, info.GetEquities(player))};
    // Only the player who acts gets frequencies here, whereas a summary gives them to both.
    if (node.Owner != player) return data;
    if (const auto frequencies = info.GetStrategyAggregated()) data.Probabilities = Widen(*frequencies);
    return data;
  });
}

/// The street from which the node's card is dealt.
RunoutsLocator::Location LocateBase(const CfrStatic& cfr_static, const StructureMeta& node, Runouts runouts) {
  // A flop node has no dealt card to list values for.
  Preconditions::IsTrue(node.Phase != Phase::Flop, "Unsupported for flop nodes");
  // A turn card is dealt straight from the flop, so the host's runouts play no part. For a river
  // node only their turn card is used.
  if (node.Phase == Phase::Turn) return {};
  return LocateViewed(cfr_static, {Preconditions::NotNull(runouts.Turn, "runoutsRaw.Turn")}, Phase::Turn);
}

/// The cards after `base` that `street` stands for, in the host's suits.
std::vector<Card> CardsOf(const Street& street, const RunoutsLocator::Location& base, const CfrStatic& cfr_static) {
  const SuitMapper to_host = base.Mapper.Inverse();
  std::vector<Card> cards;
  for (const Card card : Deck::CardsById) {
    // Suit symmetry keeps the rank, so cards of another rank can be passed over before the
    // costlier lookup. The turn card is already on the board.
    if (card.Rank() != street.Runouts.Last().Rank() || card == base.Runouts.Turn) continue;
    const auto location = TryLocateViewed(cfr_static, base.Runouts.Append(card));
    // A card belongs to the street that its lookup ends at. If clubs and diamonds are
    // interchangeable and only the 7c street is kept, both 7c and 7d end there and both are
    // listed. The inverse mapper then turns them back into the host's suits.
    if (location && location->Runouts == street.Runouts) cards.push_back(to_host.Map(card));
  }
  return cards;
}

}  // namespace

std::optional<GetAggregatedRunoutsInfoApi::Result> ViewRunoutsInfo(const ISolverAccessorProvider& solution,
                                                                   const GetAggregatedRunoutsInfoApi::Input& input) {
  const std::shared_ptr<const CfrStatic> cfr_static = solution.Static();
  if (!cfr_static) return std::nullopt;
  const StructureNode& named = FindViewedNode(cfr_static->Tree(), input.NodeId);
  const StructureMeta& node = named.Meta.Type == StructureType::Draw ? named.Children.front()->Meta : named.Meta;
  const RunoutsLocator::Location base = LocateBase(*cfr_static, node, Runouts::Parse(input.Runouts));

  const std::vector<const Street*>& streets = cfr_static->Streets().Find(base.Runouts)->Children;
  std::vector<std::shared_ptr<const RiverData>> summaries;
  // Missing summaries are kept as nulls, so that the same index names a street and its summary in
  // the loops below.
  for (const Street* street : streets) summaries.push_back(solution.FindRiverData(node, street->Runouts));
  // Where the solution keeps summaries of these rivers it answers from them alone, and without a frame if one lacks,
  // unless that river is one that it does not answer for at all.
  const bool is_summarized = std::ranges::any_of(summaries, [](const auto& river) { return river != nullptr; });
  const bool lacks_one = std::ranges::find(summaries, nullptr) != summaries.end();
  // With all summaries present no accessor is needed. With some, it serves only to raise errors
  // for the missing rivers. With none, the values are read from it. For three streets and one null
  // summary, the accessor is asked about that one river, and if it raises nothing the result is
  // empty.
  const std::shared_ptr<const ISolverAccessor> accessor =
      is_summarized && !lacks_one ? nullptr : solution.GetAccessor({.ForRivers = node.Phase == Phase::River});
  if (is_summarized) {
    for (size_t i = 0; i < streets.size() && accessor; ++i) {
      if (!summaries[i]) accessor->ThrowIfError(node, streets[i]->Runouts);
    }
    if (lacks_one) return GetAggregatedRunoutsInfoApi::Result();
  } else if (!accessor) {
    return std::nullopt;
  }

  Pair<Frame> frames = MakePair([&](Owner) {
    // The content starts as an empty list and not as none, because the loop below appends through
    // it.
    return Frame{std::vector<PlayerData>(), cfr_static->Work()->EffectivePrizePool()};
  });
  // From here on either every summary is present or the accessor is, which both branches rely on
  // when they dereference.
  for (size_t i = 0; i < streets.size(); ++i) {
    const Street* street = streets[i];
    const Pair<PlayerData> values = is_summarized
                                        ? FromSummary(*summaries[i], node, cfr_static->GetBuilder()->StructureEvs)
                                        : FromPockets(*accessor, node, street->Runouts);
    for (const Card card : CardsOf(*street, base, *cfr_static)) {
      for (const Owner player : kOwners) frames[player].Content->emplace_back(values[player]).Card = card.ToString();
    }
  }
  return GetAggregatedRunoutsInfoApi::Result{std::move(frames.IP), std::move(frames.OOP)};
}

}  // namespace quandrel
