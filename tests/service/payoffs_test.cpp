/*
 * Checks how chips won and lost turn into prize money, bounties included. Tournament builds a
 * three-player spot with 100 chips in the pot, and Payoffs values its outcomes. Base is the value
 * with the pot split evenly, and Loss gives both players' changes from it when one of them loses a
 * bet together with half of the pot. The expected numbers can be worked out by hand from the 4000
 * chips in play.
 */
#include "service/tree/payoffs.h"

#include <gmock/gmock.h>

#include "support/throws.h"
#include "tree_fixture.h"

namespace quandrel {
namespace {

auto Near(double ip, double oop) {
  return testing::FieldsAre(testing::DoubleNear(ip, 1e-8), testing::DoubleNear(oop, 1e-8));
}

// IP has 1950 behind and covers OOP's 950. A third player has 1000, so there are 4000 chips in all.
SolverTask Tournament(const std::string& prizes) {
  return TaskWith(R"("stacksArray": [1990, 990], "payouts": {"positions": {"ip": 2, "oop": 0},
      "stacksOnTheTable": [990, 1020, 1990], "betsOnTheTable": [40, 20, 40], )" +
                  prizes + "}");
}

TEST(PayoffsTest, ABubbleCostsTheCoveredPlayerMost) {
  const SolverTask task = Tournament(R"("places": "60*2")");
  Payoffs payoffs(task, Stakes::Of(task));
  // IP is out of the money when the others take both places: 2 * 1/4 * 1/3 of the time.
  EXPECT_THAT(payoffs.Base(), Near(50, 35));
  // The 950 and half of the pot are OOP's last 1000 chips. Two players remain for two prizes of
  // 60, so IP rises from 50 to 60 and OOP drops from 35 to nothing.
  EXPECT_THAT(payoffs.Loss(Owner::OOP, 950), Near(10, -35));
  // IP falls to 1000 chips and OOP rises to 2000, so their values of 50 and 35 change places.
  EXPECT_THAT(payoffs.Loss(Owner::IP, 950), Near(-15, 15));
  EXPECT_EQ(payoffs.Tie(950), 0);
}

TEST(PayoffsTest, WinnerTakeAllIsTheChipGameScaled) {
  const SolverTask with_bets = Tournament(R"("places": "40")");
  // The same stacks given after the bets, with the third player at another table. Both forms must
  // have the same values.
  const SolverTask behind_bets = TaskWith(R"("stacksArray": [1990, 990], "payouts": {"positions": {"ip": 0, "oop": 1},
      "stacksOnTheTable": [1950, 950], "stacksOnOtherTables": [1000], "places": "40"})");
  for (const SolverTask& task : {with_bets, behind_bets}) {
    Payoffs payoffs(task, Stakes::Of(task));
    EXPECT_THAT(payoffs.Base(), Near(20, 10));
    EXPECT_THAT(payoffs.GainFromPot(), Near(1, 1));
    // A prize of 40 for 4000 chips makes 100 chips worth 1, so 300 and half of the pot cost 3.5.
    EXPECT_THAT(payoffs.Loss(Owner::IP, 300), Near(-3.5, 3.5));
  }
  // Before the bets the stacks are 1990 and 990, which gives 19.9 and 9.9.
  EXPECT_THAT(Payoffs(with_bets, Stakes::Of(with_bets)).BeforeHand(), Near(19.9, 9.9));
}

TEST(PayoffsTest, PaysBounties) {
  // Beside the bounties, 100 chips are worth 1.
  const struct {
    std::string Members;
    double WinByKnockout;  // IP's outcome when OOP loses 1000 chips, and with them the stack.
    double WinOfHalf;      // IP's outcome when OOP loses 500.
  } cases[] = {
      {R"("knockout": 7)", 17, 5},
      {R"("knockout": 7, "knockoutsPlacesFrom": 2, "knockoutsPlacesTo": 3)", 17, 5},
      {R"("knockout": 7, "knockoutsPlacesFrom": 1, "knockoutsPlacesTo": 2)", 10, 5},
      {R"("progressiveKnockouts": [6, 20, 14])", 13, 5},
      {R"("knockout": 7, "progressiveKnockouts": [6, 20, 14], "progressiveKnockoutsModel": "TrueBounty")", 20, 5},
      {R"("knockout": 8, "knockoutsModel": "Proportional")", 16, 8},
      {R"("knockout": 8, "knockoutsModel": "Proportional", "knockoutsPlacesFrom": 1, "knockoutsPlacesTo": 2)", 14, 7},
      {R"("progressiveKnockouts": [6, 20, 14], "progressiveKnockoutsModel": "Proportional")", 20, 10},
  };
  // A knockout adds its bounty to the 10 for the chips, but only if third place, where OOP
  // finishes, is in the paid range. A progressive bounty pays half at once: 10 + 6/2 = 13. The
  // proportional model shares the bounty pool by chips, so 3 * 8 over 4000 chips adds 6 for 1000
  // chips and 3 for 500, even without a knockout.
  for (const auto& [members, by_knockout, of_half] : cases) {
    SCOPED_TRACE(members);
    const SolverTask task = Tournament(R"("places": "40", )" + members);
    Payoffs payoffs(task, Stakes::Of(task));
    EXPECT_NEAR(payoffs.Loss(Owner::OOP, 950).IP, by_knockout, 1e-8);
    EXPECT_THAT(payoffs.Loss(Owner::OOP, 450), Near(of_half, -of_half));
    // IP still has 1000 chips after this loss, so OOP gains just twice the value of 500 chips.
    EXPECT_NEAR(payoffs.Loss(Owner::IP, 950).OOP, 2 * of_half, 1e-8) << "IP cannot be knocked out";
  }
}

TEST(PayoffsTest, RefusesWhatCannotBeValued) {
  // Three equal prizes for three players leave nothing to play for, so no outcome is better than
  // another.
  const std::pair<SolverTask, std::string> cases[] = {
      {Tournament(R"("places": "50*3")"), "neither player gains"},
      {Tournament(R"("places": "50;-1")"), "Places"},
      {Tournament(R"("places": "50", "stacksOnOtherTables": [0])"), "another player"},
      {TaskWith(R"("rake": {"amount": 5})"), "Rake.Amount"},
      {TaskWith(R"("rake": {"amount": 0.05, "cap": -1})"), "Rake.Cap"},
  };
  for (const auto& [task, reason] : cases) {
    // Both Stakes::Of and the constructor run inside the lambda, so a refusal from either one is
    // caught.
    EXPECT_THAT([&task = task] { Payoffs(task, Stakes::Of(task)); }, FailsWith<Failure>(reason));
  }
}

}  // namespace
}  // namespace quandrel
