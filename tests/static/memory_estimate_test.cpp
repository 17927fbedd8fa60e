/*
 * Checks memory estimates against brute force and the wait for free memory against a fake clock.
 * The first test recounts bytes board by board, once for the strategy figure and once for the work
 * figure, which is the larger of the two players' sums. The second feeds the estimator a memory
 * reading that grows by one byte per call, so the number of pauses shows how many readings were
 * taken.
 */
#include <algorithm>

#include "domain/errors/http_response_exception.h"
#include "static/tree/cfr_calculator_estimator.h"
#include "support/throws.h"

namespace quandrel {
namespace {

int64_t BytesOverAllBoards(CardsSet flop, Phase phase, const PocketsRange& own, const PocketsRange& other,
                           int overhead) {
  int64_t bytes = 0;
  for (const CardsSet board : flop.ExtendTo(CommunityCardsCount(phase))) {
    // A pocket costs 4 bytes on a board only if it misses the board and shares no card with at
    // least one opposing pocket. With AA,AKs against AcAd on Kc7d2h, only AhAs, AhKh and AsKs
    // count, so the flop takes 32 + 4 × 3 = 44 bytes.
    bytes += overhead + 4 * std::ranges::count_if(own.Pockets(), [&](Pocket pocket) {
                          return board.Compatible(pocket) && std::ranges::any_of(other, [&](auto entry) {
                                   return pocket.Compatible(entry.Pocket);
                                 });
                        });
  }
  // ExtendTo yields a river board once, as a set, but its last two cards can be dealt in two
  // orders.
  return phase == Phase::River ? 2 * bytes : bytes;
}

TEST(StreetStatistics, MatchesAScanOfEveryBoard) {
  const CardsSet flop = CardsSet::Parse("Kc7d2h");
  for (const auto& [ip, oop] : {std::pair("AA,KK,AKs,72o", "QQ,77"), {"AA,AKs", "AcAd"}, {"AcAd", "AcAd,AcKd"}}) {
    const Pair<PocketsRange> ranges{PocketsRange::Parse(ip), PocketsRange::Parse(oop)};
    const StreetStatistics statistics = StreetStatistics::Create(flop, ranges);
    for (const Phase phase : kPostflopPhases) {
      const auto scan = [&](int overhead) {
        return MakePair(
            [&](Owner o) { return BytesOverAllBoards(flop, phase, ranges[o], ranges[Opponent(o)], overhead); });
      };
      EXPECT_EQ(statistics.StreetCountStrategy[phase], scan(32)) << ip;
      EXPECT_EQ(statistics.StreetCountWork[phase], std::max(scan(16).IP, scan(16).OOP)) << ip;
    }
  }
}

struct InstantClock : Clock {
  mutable int Pauses = 0;
  const ControlTokenSource* CancelsInFifthPause = nullptr;

  DateTime UtcNow() const override { return {}; }
  Duration Read() const override { return {}; }
  bool SleepFor(Duration, std::stop_token) const override {
    if (++Pauses == 5 && CancelsInFifthPause) CancelsInFifthPause->Cancel();
    return true;
  }
};

TEST(CfrCalculatorEstimator, GivesMemoryFiveChancesToComeFree) {
  CfrCalculatorEstimator estimator;
  estimator.Statistics.Content[Phase::Flop].Leaf = 1;
  estimator.Statistics.StreetStatistics.StreetCountWork[Phase::Flop] = 100;
  InstantClock clock;
  // Available memory is used plus free, so a start of 496 reads as 996 bytes, then 997, and so on.
  const auto ensure = [&](uint64_t free, const ControlToken& control = {}) {
    clock.Pauses = 0;
    const auto growing = [&] { return MemoryMetrics{.CurrentProcessUsed = 500, .Free = free++}; };
    estimator.EnsureMemory(control, growing, clock);
  };

  // Four readings fall short, with a pause after each, and the fifth reaches the 1000 bytes
  // needed.
  EXPECT_NO_THROW(ensure(496));
  EXPECT_EQ(clock.Pauses, 4);
  // The fifth reading is 999 here. A fifth pause still follows, then the error, with no sixth
  // reading.
  EXPECT_THAT([&] { ensure(495); },
              testing::Throws<HttpResponseException>(AllOf(
                  testing::Field(&HttpResponseException::Content, ErrorReportDto(errors::kNotEnoughMemory)),
                  testing::Property(&HttpResponseException::what,
                                    testing::StartsWith("estimateSizeOf: 1000b; availableMemory: 999b; Memory")))));
  EXPECT_EQ(clock.Pauses, 5);
  const ControlTokenSource source;
  source.Cancel();
  // Memory suffices at the first reading, yet a cancelled token must still stop the call.
  EXPECT_THROW(ensure(500, source.Token()), OperationCanceledException);

  const ControlTokenSource late;
  clock.CancelsInFifthPause = &late;
  EXPECT_THROW(ensure(495, late.Token()), OperationCanceledException) << "a solve cancelled in the last pause";
  EXPECT_EQ(clock.Pauses, 5);
}

}  // namespace
}  // namespace quandrel
