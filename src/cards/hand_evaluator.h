#pragma once

#include "cards/hand_cards.h"
#include "cards/hand_value.h"

namespace quandrel::HandEvaluator {

/// The value of the best five of up to seven cards; fewer than five just have fewer kickers. An invalid combination
/// has no value.
HandValue Evaluate(HandCards hand);

/// For a single hand. Many hands on one board are cheaper through `HandCards::Combine`.
inline HandValue Evaluate(CardsSet cards) { return Evaluate(HandCards::Of(cards)); }

}  // namespace quandrel::HandEvaluator
