/*
 * Solves one flop spot in chips and again under different prize lists, then compares what the
 * players win and how they act. The fixture solves the chip version anew for each test; the tests
 * solve the same spot with prizes and read both solutions at the same places.
 */
#include "solution_reader.h"

namespace quandrel::harness {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

constexpr double kRounding = 1e-4;

/// IP covers OOP, who is all in facing IP's only bet. A third player has folded, so 5,400 chips are in play.
CompoundTaskKeyDto Shove(const std::string& places) {
  // Without places the key has no payouts at all and is solved in chips. The stacks on the table
  // include the bets: 2400 + 1400 + 1600 makes the 5,400 chips.
  std::string payouts;
  if (!places.empty()) {
    payouts = R"(, "payouts": {"positions": {"ip": 0, "oop": 1}, "stacksOnTheTable": [2400, 1400, 1600],
        "betsOnTheTable": [400, 400, 200], "places": ")" +
              places + "\"}";
  }
  return *FromJsonText<CompoundTaskKeyDto>(R"({"targetExploitability": "0.2%", "task": {
      "flop": "Ks8d3c", "stacksArray": [2400, 1400], "preflopBet": 400, "deadPot": 200, "betsRounding": true,
      "oopRange": "AK,KQ,KJ,KT,QQ,JJ,TT,99,A8s,87s,76s", "ipRange": "AA,KK,AK,KQ,KT,QJs,JTs,T9s,65s,A4s,22",
      "rules": [{"player": "IP", "phase": "Flop", "state": "Bet", "actions": ["100%"]}, {"actions": []}])" +
                                           payouts + "}}");
}

class TournamentTest : public HostTest {
 protected:
  SolutionReader Solve(const std::string& places) { return {player_, player_.Solve(Shove(places)).Id}; }

  // The pot is 400 + 400 + 200 = 1000, so the 100% bet is 1000, just what OOP has left of 1400
  // after putting in 400.
  const Place facing_shove_{"F:c:1000b", ""};
  const SolutionReader chips_ = Solve("");
};

TEST_F(TournamentTest, WinnerTakeAllIsTheChipSolutionScaled) {
  const SolutionReader prizes = Solve("5400");
  for (const Place& place : {Place{"F:c", ""}, facing_shove_}) {
    SCOPED_TRACE(place);
    const Pair<Side> in_chips = chips_.Node(place), in_prizes = prizes.Node(place);
    for (const Owner player : kOwners) {
      const Row &chip_row = in_chips[player].Total, &prize_row = in_prizes[player].Total;
      EXPECT_NEAR(prize_row.Ev, chip_row.Ev, 1000 * kRounding);  // A chip is worth a dollar.
      if (!chip_row.Probabilities) continue;
      EXPECT_THAT(prize_row.Probabilities.value(), Pointwise(DoubleNear(kRounding), *chip_row.Probabilities));
    }
  }

  // A hundredth of the prize makes a hundredth of the value. The tolerance of 0.001 is again a
  // tenth of a chip.
  const Pair<Side> root = Solve("54").Node({"F", ""});
  for (const Owner player : kOwners) {
    EXPECT_NEAR(root[player].Total.Ev, chips_.Node({"F", ""})[player].Total.Ev / 100, 10 * kRounding)
        << ToStringSafe(player);
  }
}

TEST_F(TournamentTest, OnTheBubbleTheCoveredPlayerCallsLessThanInChips) {
  const auto calls = [&](const SolutionReader& solution) {
    const Row& row = solution.Node(facing_shove_).OOP.Total;
    return row.Probabilities.value().at(1);  // After the fold.
  };
  // Three stacks share two prizes, so a losing call can leave OOP with nothing while the folded
  // player still has chips.
  const double in_chips = calls(chips_), on_the_bubble = calls(Solve("60;40"));
  EXPECT_GT(in_chips, 0.3);
  EXPECT_LT(on_the_bubble, in_chips - 0.05);
}

}  // namespace
}  // namespace quandrel::harness
