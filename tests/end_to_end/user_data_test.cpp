/*
 * Stores a player's contents, tournaments and blinds through the host and reads them back. The
 * tests that store something also delete it and end on empty lists, while the networks are asked
 * for without a player.
 */
#include "domain/user/poker_network.h"
#include "domain/user/user_content.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

using testing::ElementsAre;
using UserDataTest = HostTest;

TEST_F(UserDataTest, AContentKeepsEveryCharacterAndItsOwner) {
  // URL delimiters, a space, JSON escapes, a control character and characters beyond ASCII, one of
  // them outside the 16-bit range: a slip in any encoding on the way would change the text.
  const std::string name = "a&b=c/ü ?", content = "\"\\\n\x01 <é\U0001F0A1>";
  EXPECT_EQ(host_.CallForText("UpsertUserContent", {name, "range", content, session_}), R"({"statusCode":200})");

  const auto stored = player_.Call("GetAllUserContents").As<std::vector<QuandrelUserContentDto>>();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].Name, name);
  EXPECT_EQ(stored[0].ContentType, "range");
  EXPECT_EQ(stored[0].Content, content);
  // The list is kept per player, so another one sees nothing of it.
  EXPECT_EQ(other_.Call("GetAllUserContents").Text(), "[]");

  EXPECT_EQ(player_.Call("DeleteUserContent", {name, "range"}), kNothing);
  EXPECT_EQ(player_.Call("GetAllUserContents").Text(), "[]");
}

TEST_F(UserDataTest, AParsedTournamentIsStoredWithItsBlinds) {
  using Blind = BlindStructureTournamentDto;
  // The prizes become the payouts in order of place: $65 and $35 give "65;35".
  const Reply parsed = player_.Call("ParseTournament", {"Tournament #880\n1: Gus, $65\n2: Hal, $35\n"});
  const auto tournament = player_.Call("UpsertTournament", {parsed.Text()}).As<TournamentDto>();
  EXPECT_EQ(tournament.Payouts, "65;35");
  EXPECT_THAT(player_.Call("GetAllTournaments").As<std::vector<TournamentDto>>(),
              ElementsAre(testing::Field(&TournamentDto::Id, tournament.Id)));

  // The tournament has to be stored first, as the blind refers to the id that the host returned
  // for it.
  const auto blind = player_.Call("UpsertBlind", {Blind{.TsTournamentId = tournament.Id, .BigBlind = 200}}).As<Blind>();
  EXPECT_EQ(blind.BigBlind, 200);
  EXPECT_THAT(player_.Call("GetBlinds", {tournament.Id}).As<std::vector<Blind>>(), ElementsAre(blind));

  EXPECT_EQ(player_.Call("DeleteBlind", {blind.Id}), kNothing);
  EXPECT_EQ(player_.Call("GetBlinds", {tournament.Id}).Text(), "[]");
  EXPECT_EQ(player_.Call("DeleteTournament", {tournament.Id}), kNothing);
  EXPECT_EQ(player_.Call("GetAllTournaments").Text(), "[]");
}

TEST_F(UserDataTest, NetworksNeedNoSession) {
  EXPECT_THAT(host_.Call("GetAllNetworksAsync").As<std::vector<PokerNetworkDto>>(), testing::SizeIs(1));
}

}  // namespace
}  // namespace quandrel::harness
