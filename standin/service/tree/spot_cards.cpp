#include "service/tree/spot_cards.h"

#include <algorithm>

#include "cards/community.h"

namespace quandrel {

SpotCards SpotCards::Of(const SolverTask& task) {
  const CardsSet flop = CardsSet::Parse(*task.Flop);
  Preconditions::Equal(flop.Count(), CommunityCardsCount(Phase::Flop), "Flop.Count");
  return {flop, {PocketsRange::Parse(task.IPRange), PocketsRange::Parse(task.OOPRange)}};
}

std::vector<Pocket> SpotCards::FlopPockets(Owner player) const {
  std::vector<Pocket> pockets = Ranges[player].Pockets();
  const std::vector<Pocket> others = Ranges[Opponent(player)].Pockets();
  const Community community(Flop, pockets);
  std::erase_if(pockets, [&](Pocket pocket) {
    return !community.Contains(pocket) ||
           std::ranges::none_of(others, [&](Pocket other) { return pocket.Compatible(other); });
  });
  std::ranges::stable_sort(pockets, {}, [&](Pocket pocket) { return community.GetHandValue(pocket); });
  return pockets;
}

}  // namespace quandrel
