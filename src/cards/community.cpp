#include "cards/community.h"

#include "cards/hand_evaluator.h"

namespace quandrel {

// Boards share no cache of values: evaluating a hand costs less than looking it up in a shared map.
Community::Community(CardsSet board, std::span<const Pocket> pockets) : board_(board), values_(kPocketCount) {
  const HandCards board_cards = HandCards::Of(board);
  for (const Pocket pocket : pockets) {
    if (Contains(pocket)) continue;
    values_[pocket.Index()] = HandEvaluator::Evaluate(HandCards::Combine(board_cards, pocket.HandCards()));
  }
}

}  // namespace quandrel
