/*
 * Counts showdown wins between two lists of pockets by playing out each full board that the given
 * one extends to. A runout turns both lists into strengths on one scale, then compares each live
 * IP pocket with the OOP list block by block, adding to two tables of the same layout. The order
 * of the runout's cards is left out of the tables and multiplied in on reading.
 */
#include "static/showdown/showdown_counts.h"

#include <algorithm>

#include "cards/hand_evaluator.h"
#include "static/content/content_set.h"

namespace quandrel {
namespace {

/// Numbers the hand values on a full board from 1 up, so that they compare in 16 bits. Lists are padded with 0.
Pair<std::vector<int16_t>> RankPockets(CardsSet board, Pair<std::span<const Pocket>> pockets) {
  struct Hand {
    HandValue Value;
    int16_t* Strength;
  };
  auto strengths =
      pockets.Select([](auto list) { return std::vector<int16_t>(PaddedSize(static_cast<int>(list.size()))); });
  const HandCards board_cards = HandCards::Of(board);
  // Both lists go into one sort, so equal hands of the two players get equal numbers: values 100,
  // 100 and 250 become 1, 1 and 2. The pointers lead into `strengths`, whose vectors must not grow
  // meanwhile.
  std::vector<Hand> hands;
  for (const Owner owner : kOwners) {
    for (int16_t* strength = strengths[owner].data(); const Pocket pocket : pockets[owner]) {
      const HandCards cards = HandCards::Combine(board_cards, pocket.HandCards());
      if (cards.IsValid()) hands.push_back({HandEvaluator::Evaluate(cards), strength});
      ++strength;
    }
  }
  std::ranges::sort(hands, {}, &Hand::Value);
  int16_t strength = 0;
  for (size_t i = 0; i < hands.size(); ++i) {
    if (i == 0 || hands[i].Value != hands[i - 1].Value) ++strength;
    *hands[i].Strength = strength;
  }
  return strengths;
}

// Unaliased and of a fixed length, so that the compiler makes vector code of it.
void CountBlock(int16_t ip, const int16_t* __restrict oop, int16_t* __restrict ip_wins, int16_t* __restrict oop_wins) {
  for (int i = 0; i < kRowAlignment; ++i) {
    // A ruled-out OOP pocket has 0, which is below any live strength and would pass for a win of
    // IP. The comparison below needs no such test, as 0 is never greater.
    ip_wins[i] = static_cast<int16_t>(ip_wins[i] + ((oop[i] < ip) & (oop[i] != 0)));
    oop_wins[i] = static_cast<int16_t>(oop_wins[i] + (oop[i] > ip));
  }
}

}  // namespace

ShowdownCounts::ShowdownCounts(CardsSet board, Pair<std::span<const Pocket>> pockets)
    : stride_(PaddedSize(static_cast<int>(pockets.OOP.size()))), orders_(board.Phase() == Phase::Flop ? 2 : 1) {
  for (const Owner owner : kOwners) wins_[owner].resize(pockets.IP.size() * stride_);
  for (const CardsSet full : board.ExtendTo(CommunityCardsCount(Phase::River))) AddRunout(RankPockets(full, pockets));
}

void ShowdownCounts::AddRunout(const Pair<std::vector<int16_t>>& strengths) {
  for (size_t row = 0; row < strengths.IP.size(); ++row) {
    // Against 0, every live OOP pocket would count as a winner.
    if (strengths.IP[row] == 0) continue;
    for (size_t column = 0; column < stride_; column += kRowAlignment) {
      const size_t cell = row * stride_ + column;
      CountBlock(strengths.IP[row], &strengths.OOP[column], &wins_.IP[cell], &wins_.OOP[cell]);
    }
  }
}

}  // namespace quandrel
