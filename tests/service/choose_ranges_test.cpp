/*
 * Turns short preflop betting chains into requests to the ChooseRanges service and checks the
 * actions, the ranges of the two players and the refusals that come back. Spot builds the input,
 * Choose posts it as JSON, and Holds looks up single pockets in the range texts of the answer. The
 * last test goes below the service to PreflopLine and checks that its range texts can be read
 * token by token.
 */
#include "domain/api/choose_ranges.h"

#include "cards/range_notation.h"
#include "service/hands/preflop_line.h"
#include "service_fixture.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

using ChooseRangesApi::ActionDto;
using ChooseRangesApi::Input;
using ChooseRangesApi::Result;

// A chain number is the player's total bet, not what is added: in 5, 0, 18, 2, 18 the first player
// opens to 5 and the closing 18 is a call. A fold repeats the amount already in, so the big blind
// folds with 2, but the cases below also write that fold as 0.
Input Spot(size_t players, std::vector<double> chain) {
  return {.Stacks = std::vector<double>(players, 200), .BetsChain = std::move(chain), .Blinds = BlindsDto{2, 1}};
}

bool Holds(const std::string& range, const std::string& pocket) {
  return std::ranges::count(PokerPockets::ParseRangeList(range), pocket, &Pocket::Text) == 1;
}

class ChooseRangesTest : public ServiceTest {
 protected:
  Result Choose(const Input& input) const { return Post<Result>("ChooseRanges", ToJsonText(input)); }
};

TEST_F(ChooseRangesTest, TheChainIsPlayedInTurn) {
  Input input = Spot(4, {5, 0, 18, 2, 18});
  input.Positions = {.IP = 0, .OOP = 2};
  EXPECT_THAT(*Choose(input).Actions,
              testing::ElementsAre(ActionDto{0, 'r', 5}, ActionDto{1, 'f'}, ActionDto{2, 'r', 18}, ActionDto{3, 'f'},
                                   ActionDto{0, 'c', 18}));
}

TEST_F(ChooseRangesTest, ARangeFollowsThePlayersLastDecision) {
  // Each pocket must be in one range and absent from the other, so giving both players the same
  // range fails.
  const struct {
    Input Spot;
    std::string OnlyIp, OnlyOop;
  } cases[] = {
      {Spot(2, {2, 2}), "9c9d", "7c2d"},                       // Limp, check.
      {Spot(6, {0, 0, 0, 5, 0, 5}), "AcAd", "4c3c"},           // Late open, call in the big blind.
      {Spot(6, {5, 0, 0, 5, 0, 0}), "2c2d", "AcAd"},           // Early open, call.
      {Spot(6, {0, 0, 0, 5, 18, 0, 18}), "5c5d", "AcAd"},      // Three-bet, call.
      {Spot(6, {0, 0, 0, 5, 18, 0, 44, 44}), "AcAd", "TcTd"},  // Four-bet, call.
  };
  for (const auto& [spot, only_ip, only_oop] : cases) {
    const Result result = Choose(spot);
    EXPECT_TRUE(Holds(*result.IpRange, only_ip) && !Holds(*result.OopRange, only_ip)) << ToJsonText(spot);
    EXPECT_TRUE(Holds(*result.OopRange, only_oop) && !Holds(*result.IpRange, only_oop)) << ToJsonText(spot);
  }
}

TEST_F(ChooseRangesTest, AChainThatLeavesNoHeadsUpFlopIsRefused) {
  Input swapped = Spot(3, {0, 5, 5});
  // Player 0 folds, which leaves the blinds, and there the big blind, player 2, has position. The
  // request claims the reverse.
  swapped.Positions = {.IP = 1, .OOP = 2};
  const std::pair<Input, std::string> cases[] = {
      {{}, "blinds"},
      {Spot(1, {}), "the number of stacks"},
      {Spot(3, {5, 0}), "player 2 to act"},
      {Spot(3, {5, 5, 5}), "leaves 3 players"},
      {Spot(3, {0, 0}), "leaves 1 players"},
      {Spot(3, {5, 0, 5, 9}), "after the betting has ended"},
      {Spot(3, {201}), "cannot afford"},
      {swapped, "leaves ip 2 and oop 1"},
  };
  for (const auto& [input, reason] : cases) {
    EXPECT_THAT(*RefusalOf("ChooseRanges", ToJsonText(input)).Message, testing::HasSubstr(reason));
  }
}

// The range reader stops silently at a token that it does not know.
TEST(PreflopLineTest, EveryTokenOfEveryRangeIsKnown) {
  PreflopLine line(6);
  EXPECT_EQ(PokerPockets::ParseRange(line.RangeOf(0)).size(), 1326);
  for (int raises = 0; raises < 4; ++raises) {
    for (int player = 0; player < 6; ++player) {
      // The raise goes to a copy so that the next player still decides at the same raise level.
      // Calls stay on the line and pile up.
      PreflopLine raised = line;
      raised.Raise(player);
      line.Call(player);
      for (const std::string_view range : {raised.RangeOf(player), line.RangeOf(player)}) {
        for (const auto token : Split(range, ",")) EXPECT_FALSE(PokerPockets::ParseRange(token).empty()) << token;
      }
    }
    line.Raise(0);
  }
}

}  // namespace
}  // namespace quandrel
