#include "domain/user/history_item.h"
#include "domain/user/tournament.h"
#include "domain/user/user_content.h"
#include "service/store/database.h"
#include "service_fixture.h"

namespace quandrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Blind = BlindStructureTournamentDto;

class UserDataTest : public ServiceTest {
 protected:
  auto Contents() const { return Get<std::vector<QuandrelUserContentDto>>("GetAllUserContents"); }
  auto History() const { return Get<std::vector<HistoryItemDto>>("GetAllHistoryItems"); }
  auto Tournaments() const { return Get<std::vector<TournamentDto>>("GetAllTournaments"); }
  auto Blinds(const Guid& id) const { return Get<std::vector<Blind>>("GetBlinds?tournamentId=" + id.ToString()); }

  void Upsert(const HistoryItemDto& item) const { Post("UpsertHistoryItem", ToJsonText(item)); }
  auto Upsert(const TournamentDto& item) const { return Post<TournamentDto>("UpsertTournament", ToJsonText(item)); }
  auto Upsert(const Blind& item) const { return Post<Blind>("UpsertBlind", ToJsonText(item)); }
};

TEST_F(UserDataTest, AContentIsKnownByNameAndType) {
  const std::string name = "name=a+b%27%3B--%26%3D%C3%A9";
  const std::string text("\"quoted\"\0 é", 12);
  Post("UpsertUserContent?contentType=range&" + name, R"("first")");
  Post("UpsertUserContent?contentType=&" + name, R"("")");
  QuandrelUserContentDto expected = Contents().at(0);
  EXPECT_EQ(expected.Name, "a b';--&=é");
  EXPECT_EQ(Contents().at(1).Content, "");

  Post("UpsertUserContent?contentType=range&" + name, ToJsonText(text));
  Post("DeleteUserContent?contentType=&" + name);
  Post("DeleteUserContent?contentType=&" + name);
  service_.Restart();
  expected.Content = text;
  EXPECT_THAT(Contents(), ElementsAre(expected));
}

TEST_F(UserDataTest, ANameThatIsNotUtf8LeavesTheListReadable) {
  Post("UpsertUserContent?contentType=range&name=caf%E9+x", R"("text")");
  EXPECT_EQ(Contents().at(0).Name, "caf\uFFFD x");
}

TEST_F(UserDataTest, AContentThatCouldNotBeListedIsRefusedAndOneStoredBeforeHidesNoOther) {
  // Each character takes six bytes once written: about 300 MiB in all.
  const std::string content(size_t{50} << 20, '\x7F');
  const std::string body = '"' + content + '"';
  Post("UpsertUserContent?name=small&contentType=t", R"("first")");
  const ErrorReportDto refusal = RefusalOf("UpsertUserContent?name=large&contentType=t", body);
  EXPECT_THAT(*refusal.Message, testing::HasSubstr("The content would take 314572"));
  ASSERT_EQ(Contents().size(), 1);

  Database(service_.DataFolder() / "service.db")
      .Run("INSERT INTO contents VALUES (?1, 'large', 't', ?2, '2031-01-02T03:04:05Z', ?3)",
           {service_.SessionOf(user_).User->IdUser, Guid::New().ToString(), content});
  Post("UpsertUserContent?name=later&contentType=t", R"("last")");
  const std::vector<QuandrelUserContentDto> listed = Contents();
  ASSERT_EQ(listed.size(), 3);
  EXPECT_EQ(listed[0].Content, "first");
  EXPECT_EQ(listed[1].Name, "large");
  EXPECT_EQ(listed[1].Content, std::nullopt) << "Named, without its text";
  EXPECT_EQ(listed[2].Content, "last");

  Post("DeleteUserContent?name=large&contentType=t");
  EXPECT_EQ(Contents().size(), 2);

  const std::string tournament = R"({"name":)" + body + "}";
  EXPECT_THAT(*RefusalOf("UpsertTournament", tournament).Message, testing::HasSubstr("The tournament would take"));
  EXPECT_THAT(Tournaments(), IsEmpty());
}

TEST_F(UserDataTest, HistoryItemsKeepTheirOrderAndFollowTheirParent) {
  const Guid folder = Guid::New();
  HistoryItemDto first{.Id = Guid::New(), .ParentId = folder, .Key = R"({"pure":true})", .MemoryRequired = 1ULL << 40};
  const HistoryItemDto second{.Id = Guid::New(), .ParentId = folder, .LazyLoad = true};
  Upsert(first);
  Upsert(second);
  first.ParentId.reset();
  first.Calculated = *DateTime::TryParse("2031-05-06T07:08:09.1234567Z");
  Upsert(first);

  service_.Restart();
  EXPECT_THAT(History(), ElementsAre(first, second));
  EXPECT_THAT(Get<std::vector<HistoryItemDto>>("GetHistoryItemsByParent?parentId=" + folder.ToString()),
              ElementsAre(second));
}

TEST_F(UserDataTest, ATournamentOwnsItsBlinds) {
  TournamentDto tournament = Upsert(TournamentDto{.Name = "Friday", .BlindStructures = {{Blind{.BigBlind = 20}}}});
  ASSERT_FALSE(tournament.Id.IsEmpty());
  Blind first = *tournament.BlindStructures->at(0);
  const Blind second = Upsert(Blind{.TsTournamentId = tournament.Id, .BigBlind = 40});
  first.Ante = 0.1;
  EXPECT_EQ(Upsert(first), first);

  tournament.Name = "Saturday";
  tournament.BlindStructures.reset();
  tournament = Upsert(tournament);
  service_.Restart();
  EXPECT_THAT(Tournaments(), ElementsAre(tournament));
  EXPECT_THAT(*tournament.BlindStructures, ElementsAre(first, second));

  const TournamentDto copy = Upsert(TournamentDto{.BlindStructures = tournament.BlindStructures});
  Post("DeleteBlind?id=" + std::to_string(copy.BlindStructures->at(0)->Id));
  EXPECT_EQ(Blinds(copy.Id).size(), 1);
  EXPECT_THAT(Blinds(tournament.Id), ElementsAre(first, second));

  tournament.BlindStructures = {{second}};
  EXPECT_EQ(Upsert(tournament), tournament);

  Post("DeleteTournament?id=" + tournament.Id.ToString());
  EXPECT_THAT(Blinds(tournament.Id), IsEmpty());
  EXPECT_THAT(*RefusalOf("UpsertBlind", ToJsonText(second)).Message, testing::HasSubstr("no tournament"));
}

TEST_F(UserDataTest, ARefusedTournamentLeavesNothingBehind) {
  RefusalOf("UpsertTournament", R"({"blindStructures":[{"bigBlind":20},null]})");
  EXPECT_THAT(Tournaments(), IsEmpty());
}

TEST_F(UserDataTest, NobodyReadsOrChangesAnotherUsersData) {
  const HistoryItemDto item{.Id = Guid::New(), .ParentId = Guid::New(), .Name = "mine"};
  Upsert(item);
  Post("UpsertUserContent?name=n&contentType=t", R"("mine")");
  const TournamentDto tournament = Upsert(TournamentDto{.BlindStructures = {{Blind{.BigBlind = 20}}}});
  const Blind blind = *tournament.BlindStructures->at(0);

  user_ = 1;
  EXPECT_THAT(History(), IsEmpty());
  EXPECT_THAT(Get<std::vector<HistoryItemDto>>("GetHistoryItemsByParent?parentId=" + item.ParentId->ToString()),
              IsEmpty());
  EXPECT_THAT(Contents(), IsEmpty());
  EXPECT_THAT(Tournaments(), IsEmpty());
  EXPECT_THAT(Blinds(tournament.Id), IsEmpty());
  RefusalOf("UpsertBlind", ToJsonText(blind));
  Upsert(HistoryItemDto{.Id = item.Id});
  Upsert(TournamentDto{.Id = tournament.Id, .Name = "theirs"});
  EXPECT_NE(Upsert(blind).Id, blind.Id);
  Post("DeleteBlind?id=" + std::to_string(blind.Id));
  Post("DeleteTournament?id=" + tournament.Id.ToString());
  Post("DeleteUserContent?name=n&contentType=t");

  user_ = 0;
  EXPECT_THAT(History(), ElementsAre(item));
  EXPECT_EQ(Contents().size(), 1);
  EXPECT_THAT(Tournaments(), ElementsAre(tournament));
}

TEST_F(UserDataTest, OnlyTheOwnerCanReadTheFiles) {
  using std::filesystem::perms;
  ASSERT_FALSE(std::filesystem::is_empty(service_.DataFolder()));
  for (const auto& file : std::filesystem::directory_iterator(service_.DataFolder())) {
    EXPECT_EQ(file.status().permissions(), perms::owner_read | perms::owner_write) << file;
  }
}

}  // namespace
}  // namespace quandrel
