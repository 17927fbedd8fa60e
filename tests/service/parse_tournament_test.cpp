/*
 * Posts tournament summaries to the ParseTournament service and checks the prize list, prize pool
 * and player count read from them, or the reason for a refusal.
 */
#include "domain/user/tournament.h"
#include "service_fixture.h"

namespace quandrel {
namespace {

using ParseTournamentTest = ServiceTest;

TEST_F(ParseTournamentTest, ASummaryGivesItsPrizes) {
  // Names and countries hold commas and digits that are not prizes, such as the 7 after Kim. The
  // two players who share place 2 become 600*2, and place 4 may follow directly because the tie
  // uses up place 3.
  const std::string summary = R"(Card Room Tournament #880, No Limit Hold'em
Buy-In: $500/$20 USD
6 players
Total Prize Pool: $3,000.00 USD
Tournament started 2031/03/09 20:00:00
  1: Gus, 2nd of his name (Peru), $1,500.50 (50%)
  2: Hal (Chile), $600.00 (20%)
  2: Ivy (Korea, Republic of), $600.00 (20%)
  4: Jo (Malta), $299.50 (10%)
  5: Kim, 7 (Fiji),
You finished in 5th place.
)";
  const auto tournament = Post<TournamentDto>("ParseTournament", ToJsonText(summary));
  EXPECT_EQ(tournament.Name, "Tournament #880");
  EXPECT_EQ(tournament.Payouts, "1500.5;600*2;299.5");
  EXPECT_EQ(tournament.PrizePool, 3000);
  EXPECT_EQ(tournament.SngPlayerCount, 6);

  // With no header lines, the pool is the sum of the prizes, 65 + 35, and the player count comes
  // from the places, including the unpaid third.
  const auto bare = Post<TournamentDto>("ParseTournament", ToJsonText(std::string("1: a, 65\n2: b, 35\n3: c,")));
  EXPECT_EQ(bare.PrizePool, 100);
  EXPECT_EQ(bare.SngPlayerCount, 3);
}

TEST_F(ParseTournamentTest, IncompletePrizesAreRefused) {
  // Places at the bottom may go unpaid, but a paid place needs a prize at each place above it.
  const std::pair<std::string, std::string> cases[] = {
      {"Good evening", "holds no prizes"},
      {"1: a, still playing\n2: b, still playing\n3: c, $20", "no prize for place 1"},
      {"1: a, $50\n3: c, $20", "no prize for place 2"},
      {"1: a, $50\n2: b, $20\n1: c, $9", "out of order"},
  };
  for (const auto& [text, reason] : cases) {
    EXPECT_THAT(*RefusalOf("ParseTournament", ToJsonText(text)).Message, testing::HasSubstr(reason));
  }
}

}  // namespace
}  // namespace quandrel
