/*
 * Parses the flop into a set before counting, so a repeated card lowers the count and is refused.
 */
#include "service/tree/spot_cards.h"

namespace quandrel {

SpotCards SpotCards::Of(const SolverTask& task) {
  const CardsSet flop = CardsSet::Parse(*task.Flop);
  Preconditions::Equal(flop.Count(), CommunityCardsCount(Phase::Flop), "Flop.Count");
  return {flop, {PocketsRange::Parse(task.IPRange), PocketsRange::Parse(task.OOPRange)}};
}

}  // namespace quandrel
