#include "static/tree/street_statistics.h"

#include <algorithm>
#include <array>

namespace quandrel {
namespace {

/// In bytes per vector.
constexpr int64_t kStrategyOverhead = 32;
constexpr int64_t kWorkOverhead = 16;

/// The pockets of `own` that miss the flop and can meet a pocket of `other`.
int64_t CountPlayablePockets(CardsSet flop, const PocketsRange& own, const PocketsRange& other) {
  std::array<int, kCardCount> holding{};
  for (const PocketWeight& entry : other) {
    ++holding[entry.Pocket.Card1().Id()];
    ++holding[entry.Pocket.Card2().Id()];
  }
  return std::ranges::count_if(own, [&](const PocketWeight& entry) {
    const Pocket pocket = entry.Pocket;
    const int blocked = holding[pocket.Card1().Id()] + holding[pocket.Card2().Id()] - other.Contains(pocket);
    return flop.Compatible(pocket) && blocked < other.Count();
  });
}

/// The ways to deal the cards up to a street, in order, from `deck` cards.
int64_t CountRunouts(Phase phase, int deck) {
  int64_t count = 1;
  for (int dealt = 0; dealt < PostflopIndex(phase); ++dealt) count *= deck - dealt;
  return count;
}

}  // namespace

StreetStatistics StreetStatistics::Create(CardsSet flop, const Pair<PocketsRange>& ranges) {
  const Pair<int64_t> playable =
      MakePair([&](Owner owner) { return CountPlayablePockets(flop, ranges[owner], ranges[Opponent(owner)]); });
  const int deck = kCardCount - flop.Count();
  // A pocket has an entry on every runout that avoids its two cards, so no board need be visited.
  const auto bytes = [&](Phase phase, int64_t pockets, int64_t overhead) {
    return pockets * int64_t{sizeof(float)} * CountRunouts(phase, deck - 2) + overhead * CountRunouts(phase, deck);
  };
  StreetStatistics statistics;
  for (const Phase phase : kPostflopPhases) {
    statistics.StreetCountStrategy[phase] =
        playable.Select([&](int64_t pockets) { return bytes(phase, pockets, kStrategyOverhead); });
    statistics.StreetCountWork[phase] = bytes(phase, std::max(playable.IP, playable.OOP), kWorkOverhead);
  }
  return statistics;
}

}  // namespace quandrel
