/*
 * Drives a running service through HTTP calls and checks how it stores, lists, replaces and
 * deletes each user's contents, history items, tournaments and blind levels. The fixture's helpers
 * call as the user in user_, while InsertContent and a few tests write to service.db directly to
 * set up records past the service's checks. Several tests size records against the listing's
 * limit. For calls that overlap, ListingGate stops SQLite at the first row of a reading, WhileHeld
 * lets another user write in that window, and then the gate opens and the replies are checked.
 */
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

#include <sqlite3.h>

#include "domain/user/history_item.h"
#include "domain/user/service_limits.h"
#include "domain/user/tournament.h"
#include "domain/user/user_content.h"
#include "service/store/database.h"
#include "service_fixture.h"

namespace quandrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Blind = BlindStructureTournamentDto;
using namespace std::chrono_literals;

class UserDataTest : public ServiceTest {
 protected:
  auto Contents() const { return Get<std::vector<QuandrelUserContentDto>>("GetAllUserContents"); }
  auto History() const { return Get<std::vector<HistoryItemDto>>("GetAllHistoryItems"); }
  auto Tournaments() const { return Get<std::vector<TournamentDto>>("GetAllTournaments"); }
  auto Blinds(const Guid& id) const { return Get<std::vector<Blind>>("GetBlinds?tournamentId=" + id.ToString()); }

  // A history item's call gives nothing back, so tests read History() to see what was stored. The
  // other two overloads return the record as the service stored it, with its id.
  void Upsert(const HistoryItemDto& item) const { Post("UpsertHistoryItem", ToJsonText(item)); }
  auto Upsert(const TournamentDto& item) const { return Post<TournamentDto>("UpsertTournament", ToJsonText(item)); }
  auto Upsert(const Blind& item) const { return Post<Blind>("UpsertBlind", ToJsonText(item)); }

  int User() const { return service_.SessionOf(user_).User->IdUser; }

  /// Stores a content of type "t" straight in the database, past every check of the service.
  void InsertContent(Database& database, const std::string& name, const std::string& content) const {
    // No columns are named, so the values must follow the table's own order.
    database.Run("INSERT INTO contents VALUES (?1, ?2, 't', ?3, '2031-01-02T03:04:05Z', ?4)",
                 {User(), name, Guid::New().ToString(), content});
  }

  void InsertContent(const std::string& name, const std::string& content) const {
    Database database(service_.DataFolder() / "service.db");
    InsertContent(database, name, content);
  }
};

TEST_F(UserDataTest, AContentIsKnownByNameAndType) {
  // Decoded, this is a b';--&=é. The escaped & and = must not split the query, and the quote,
  // semicolon and dashes would break an SQL statement that the name was pasted into.
  const std::string name = "name=a+b%27%3B--%26%3D%C3%A9";
  // The length is given because a constructor without it would stop at the NUL: 8 bytes with the
  // quotes, the NUL, a space and the 2 bytes of é make 12.
  const std::string text("\"quoted\"\0 é", 12);
  Post("UpsertUserContent?contentType=range&" + name, R"("first")");
  Post("UpsertUserContent?contentType=&" + name, R"("")");
  // Kept whole: the last comparison lets the replaced content differ from it in Content alone, so
  // its other fields must survive the replacement.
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

TEST_F(UserDataTest, ANameOrTypeThatIsNoTextIsRefused) {
  // A byte that begins no UTF-8 sequence, an overlong form, an encoded surrogate, and a NUL inside
  // otherwise valid text. Each is tried as a name and as a type, so eight calls must store
  // nothing.
  for (const std::string bytes : {"%ff", "%c0%af", "%ed%a0%80", "nul%00inside"}) {
    for (const std::string& query : {"contentType=t&name=" + bytes, "name=n&contentType=" + bytes}) {
      EXPECT_THAT(*RefusalOf("UpsertUserContent?" + query, R"("text")").Message,
                  testing::AnyOf(testing::HasSubstr("is not UTF-8"), testing::HasSubstr("holds a NUL")))
          << query;
    }
  }
  EXPECT_THAT(Contents(), IsEmpty());

  // One stored before is still listed readably, and can still be deleted by the bytes it was stored with.
  InsertContent("caf\xE9 x", "text");
  // The byte E9 opens a three-byte sequence in UTF-8, but a space follows it, so the listing shows
  // U+FFFD in its place.
  EXPECT_EQ(Contents().at(0).Name, "caf\uFFFD x");
  // %E9 gives back the stored byte, so a deletion has to accept a name that an upsert would
  // refuse.
  Post("DeleteUserContent?contentType=t&name=caf%E9+x");
  EXPECT_THAT(Contents(), IsEmpty());
}

TEST_F(UserDataTest, AContentThatCouldNotBeListedIsRefusedAndOneStoredBeforeHidesNoOther) {
  // Each character takes six bytes once written: about 300 MiB in all.
  const std::string content(size_t{50} << 20, '\x7F');
  const std::string body = '"' + content + '"';
  Post("UpsertUserContent?name=small&contentType=t", R"("first")");
  const ErrorReportDto refusal = RefusalOf("UpsertUserContent?name=large&contentType=t", body);
  // 50 * 1048576 characters at six bytes each make 314572800. Only the first six digits are
  // compared, which leaves room for the rest of the record.
  EXPECT_THAT(*refusal.Message, testing::HasSubstr("The content would take 314572"));
  ASSERT_EQ(Contents().size(), 1);

  InsertContent("large", content);
  // Must be accepted and listed with its text, although a content too large for the listing is
  // stored before it.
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

TEST_F(UserDataTest, ARecordIsRefusedWhenItsListingWouldHoldItOrAnotherWithoutItsText) {
  // Each character takes six bytes once written: 22 MiB take 132 MiB of the listing's 256.
  const auto content = [](const std::string& name, size_t mebibytes) {
    return std::pair("UpsertUserContent?contentType=t&name=" + name, '"' + std::string(mebibytes << 20, '\x7F') + '"');
  };
  // A tournament whose listing leaves room for two blind levels, to the byte, and a blind level one byte larger.
  TournamentDto tournament{.Id = Guid::New(), .Name = "", .BlindStructures = std::vector<std::optional<Blind>>{}};
  // The calls below give no ids, so these are the ones that a new database hands out. They are
  // needed here because their digits count in the size.
  const Blind levels[] = {{.Id = 1, .TsTournamentId = tournament.Id, .BigBlind = 20},
                          {.Id = 2, .TsTournamentId = tournament.Id, .BigBlind = 40}};
  // Tenfold adds one digit, as when 20 becomes 200, and so one byte of JSON.
  const auto larger = [](Blind level) {
    level.BigBlind = *level.BigBlind * 10;
    return ToJsonText(level);
  };
  // The limit less the listing's two brackets, the tournament with an empty name and an empty
  // list, and both levels with the comma between them; the rest is for the name. Name and list are
  // empty rather than absent, so their quotes and brackets are counted.
  const size_t name_bytes = service_limits::kMaxListingBytes - 2 - ToJsonText(tournament).size() -
                            (ToJsonText(levels[0]).size() + 1 + ToJsonText(levels[1]).size());
  // Characters written in six bytes fill most of it, and plain ones the remainder: 20 bytes would
  // be 3 of the first kind and 2 of the second.
  tournament.Name = std::string(name_bytes / 6, '\x7F') + std::string(name_bytes % 6, 'x');
  // Each step builds on those stored before it. In MiB, a takes 132; b with 132 more would make
  // 264 of 256, but with 72 it makes 204. Then a with 192 beside the 72 would make 264 again, and
  // with 168 it makes 240. The tournament and its two levels fill their own listing, so one digit
  // more is refused, whether the level is new or replaces another.
  const struct {
    std::pair<std::string, std::string> Call;
    bool Stored;
  } steps[] = {
      {content("a", 22), true},
      {content("b", 22), false},  // It would be listed without its text while a is there.
      {content("b", 12), true},
      {content("a", 32), false},  // Replaced so, a would hide b.
      {content("a", 28), true},
      {{"UpsertTournament", ToJsonText(tournament)}, true},
      {{"UpsertBlind", ToJsonText(Blind{.TsTournamentId = tournament.Id, .BigBlind = 20})}, true},
      {{"UpsertBlind", larger(Blind{.TsTournamentId = tournament.Id, .BigBlind = 40})}, false},
      {{"UpsertBlind", ToJsonText(Blind{.TsTournamentId = tournament.Id, .BigBlind = 40})}, true},
      {{"UpsertBlind", larger(levels[0])}, false},  // Replaced so, the first level would not fit.
  };
  for (const auto& [call, stored] : steps) {
    if (stored) {
      Post(call.first, call.second);
    } else {
      EXPECT_THAT(*RefusalOf(call.first, call.second).Message,
                  testing::ContainsRegex("The (content|tournament) would take"))
          << call.first;
    }
  }
  // Although a was replaced after b was stored, it keeps its place before b.
  const std::vector<QuandrelUserContentDto> listed = Contents();
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[0].Content.value_or("").size(), size_t{28} << 20);
  EXPECT_EQ(listed[1].Content.value_or("").size(), size_t{12} << 20);
  // Ids 1 and 2 also show that the level refused between these two used up no id.
  tournament.BlindStructures = {levels[0], levels[1]};
  EXPECT_THAT(Tournaments(), ElementsAre(tournament));
}

// On Unix-like systems a removed file lives on for whoever holds it open, so the service could go
// on writing to a database that no later run would find. Calls that need stored data must fail
// instead.
TEST_F(UserDataTest, ADatabaseRemovedWhileTheServiceRunsAnswersNoCall) {
  Post("UpsertUserContent?contentType=t&name=n", R"("kept")");
  // SQLite keeps a write-ahead log and a shared-memory file beside the database. As remove() gives
  // false for a missing file, the loop also asserts that they exist while the service runs.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ASSERT_TRUE(std::filesystem::remove(service_.DataFolder() / (std::string("service.db") + suffix))) << suffix;
  }
  EXPECT_EQ(Send("POST", "UpsertUserContent?contentType=t&name=m", R"("lost")").Status, 500);
  EXPECT_EQ(Send("POST", "UpsertHistoryItem", ToJsonText(HistoryItemDto{.Id = Guid::New()})).Status, 500);
  EXPECT_EQ(Send("GET", "GetAllUserContents").Status, 500);
  EXPECT_EQ(Send("POST", "GetSession").Status, 200) << "What needs no stored data is still answered";
}

/// While shut, holds every reading of contents or tournaments in this process, for a listing or a measure, at its first
/// row.
class ListingGate {
 public:
  /// On every connection opened from now on.
  static void Install() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Watch)); }
  static void Uninstall() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Watch)); }

  static void Shut() {
    // Nobody is notified, since both waits are for an open gate or for more held readings, and
    // shutting brings neither.
    const std::scoped_lock lock(mutex_);
    shut_ = true;
  }

  static void Open() {
    const std::scoped_lock lock(mutex_);
    shut_ = false;
    changed_.notify_all();
  }

  /// Whether `listings` are held at once within a generous bound; false once they are no longer held.
  static bool Holds(size_t listings) {
    std::unique_lock lock(mutex_);
    // An opened gate ends the wait as well as enough held readings do. Testing shut_ afterwards,
    // still under the lock, tells the two apart.
    return changed_.wait_for(lock, 60s, [&] { return !shut_ || held_ >= listings; }) && shut_;
  }

 private:
  // SQLite calls this as an automatic extension's entry point while it opens a connection; a
  // result other than SQLITE_OK would make the opening fail.
  static int Watch(sqlite3* connection, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(connection, SQLITE_TRACE_ROW, &OnRow, nullptr);
    return SQLITE_OK;
  }

  // For a row event the third argument is the statement. SQLite calls this on the thread that
  // steps it, so waiting here stops that reading before its first row is delivered.
  static int OnRow(unsigned, void*, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const std::string_view read = sql ? sql : "";
    // Readings are known by how their SQL begins, so these texts must match the service's queries
    // exactly. If a query were reworded, its readings would pass unheld, and Holds would run into
    // its time limit and give false.
    if (!read.starts_with("SELECT id, name, type") && !read.starts_with("SELECT record FROM tournaments")) return 0;
    std::unique_lock lock(mutex_);
    if (!shut_) return 0;
    // Counted and announced before waiting, because Holds may already wait for this number. The
    // wait gives up the mutex, so further readings can be held at the same time.
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [] { return !shut_; });
    --held_;
    return 0;
  }

  // Guards shut_ and held_, which all watched connections share; they are static because the
  // callbacks receive no object.
  static inline std::mutex mutex_;
  static inline std::condition_variable changed_;
  static inline bool shut_ = false;
  static inline size_t held_ = 0;
};

class ListingsUnderWayTest : public UserDataTest {
 protected:
  // Runs before the suite's first fixture is built, so connections opened for its tests are
  // watched.
  static void SetUpTestSuite() { ListingGate::Install(); }
  static void TearDownTestSuite() { ListingGate::Uninstall(); }

  // Gives a call already under way. The launch policy puts it on a thread of its own; a deferred
  // call would start only at get(), once the gate had opened.
  std::future<Reply> Call(int user, const std::string& method, const std::string& call, std::string body = "") const {
    const char* separator = call.find('?') == std::string::npos ? "?" : "&";
    const std::string url = UrlOf(call) + separator + "sessionId=" + service_.SessionOf(user).Id.ToString();
    return std::async(std::launch::async, [=, body = std::move(body)] { return Fetch(method, url, body); });
  }

  /// Shuts the gate and starts `count` calls of the first user by `start`; once they are all held, another user
  /// writes, and `meanwhile` runs, saying whether it did its part. Opens the gate once the calls are seen still held.
  /// Expects the calls held (else reports `held`), the write answered while they were (else `answered`), and its
  /// status 200. Gives the calls.
  std::vector<std::future<Reply>> WhileHeld(
      size_t count, const std::function<std::future<Reply>()>& start, const std::string& held,
      const std::string& answered, const std::function<bool()>& meanwhile = [] { return true; }) const {
    // Must come before the first call starts, or an early reading could pass unheld.
    ListingGate::Shut();
    std::vector<std::future<Reply>> calls;
    for (size_t i = 0; i < count; ++i) calls.push_back(start());
    const bool holding = ListingGate::Holds(count);
    std::future<Reply> write = Call(1, "POST", "UpsertHistoryItem", ToJsonText(HistoryItemDto{.Id = Guid::New()}));
    // If the calls are not held, an answer to the write would prove nothing, so it is not waited
    // for.
    const bool written = holding && write.wait_for(60s) == std::future_status::ready;
    const bool done = meanwhile();
    const bool still_holding = ListingGate::Holds(count);
    // Comes before the expectations and before get(), which waits without limit. A write blocked
    // by the held calls can then still finish, and the test fails instead of hanging.
    ListingGate::Open();

    EXPECT_TRUE(holding) << held;
    EXPECT_TRUE(written && done && still_holding) << answered;
    EXPECT_EQ(write.get().Status, 200);
    return calls;
  }

  /// Posts `call` as the first user and holds its measuring while another user writes and `change` alters the user's
  /// records straight in the database, then gives its reply.
  Reply PostWhileMeasured(const std::string& call, std::string body, const std::function<void(Database&)>& change) {
    // An exception leaving this function would skip ListingGate::Open, and the destructors of the
    // futures would then wait for calls that stay held. It is therefore turned into a test
    // failure.
    const auto changed = [&] {
      try {
        Database database(service_.DataFolder() / "service.db");
        change(database);
        return true;
      } catch (const std::exception& failure) {
        ADD_FAILURE() << failure.what();
        return false;
      }
    };
    // The count of 1 means that the start function runs once, so it may move body away.
    return WhileHeld(
               1, [&] { return Call(0, "POST", call, std::move(body)); }, call + " was being measured",
               "The writes went ahead while " + call + " was measured", changed)
        .at(0)
        .get();
  }
};

TEST_F(ListingsUnderWayTest, AnotherUsersWriteIsAnsweredWhileOneUsersListingsAreUnderWay) {
  // The gate holds each listing for as long as the test needs, so the contents need not be large.
  for (const std::string name : {"a", "b"}) {
    Post("UpsertUserContent?contentType=t&name=" + name, '"' + std::string(size_t{1} << 20, 'x') + '"');
  }
  constexpr size_t kListings = 6;
  std::vector<std::future<Reply>> listings = WhileHeld(
      kListings, [&] { return Call(0, "GET", "GetAllUserContents"); },
      "Each listing reached its first row while the others were under way",
      "The write was answered while all listings were held");
  for (auto& listed : listings) {
    const auto contents = FromJsonText<ResultWithMetaDto<std::vector<QuandrelUserContentDto>>>(listed.get().Body);
    ASSERT_TRUE(contents && contents->Content);
    ASSERT_EQ(contents->Content->size(), 2);
    // The second content lies beyond the row at which the gate stopped the listing, so its full
    // size shows that the reading went on to the end.
    EXPECT_EQ(contents->Content->at(1).Content.value_or("").size(), size_t{1} << 20);
  }
  user_ = 1;
  EXPECT_EQ(History().size(), 1);
}

TEST_F(ListingsUnderWayTest, AnotherUsersWriteIsAnsweredWhileAContentIsMeasuredAndWhatWasMeasuredIsConfirmed) {
  // Each character takes six bytes once written: 12 and 22 MiB take 72 and 132 MiB of the listing's 256.
  const auto text = [](size_t mebibytes) { return std::string(mebibytes << 20, '\x7F'); };
  // Besides taking room, this content gives the measuring a row to stop at; without any row the
  // gate could not hold it.
  Post("UpsertUserContent?contentType=t&name=a", '"' + text(12) + '"');
  // Stored while b is measured, this content leaves no room for b.
  const Reply refusal = PostWhileMeasured("UpsertUserContent?contentType=t&name=b", '"' + text(22) + '"',
                                          [&](Database& database) { InsertContent(database, "c", text(22)); });
  // Beside a alone, b fits: 72 and 132 make 204 MiB. With c it would be 336, so b can be refused
  // only by looking again after the measuring.
  EXPECT_EQ(refusal.Status, 400);
  EXPECT_THAT(refusal.Body, testing::HasSubstr("The content would take"));
  const std::vector<QuandrelUserContentDto> listed = Contents();
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[1].Name, "c");
  EXPECT_EQ(listed[1].Content, text(22));
}

TEST_F(ListingsUnderWayTest, AnotherUsersWriteIsAnsweredWhileATournamentIsMeasuredAndWhatWasMeasuredIsConfirmed) {
  // Gives the measuring a row to stop at, and the blind level below its tournament.
  const TournamentDto first = Upsert(TournamentDto{});
  // Stored while a change is measured, this tournament leaves the listing eight bytes: a new tournament would be listed
  // without its text, and a blind level of the first would leave this one without its own.
  TournamentDto large{.Id = Guid::New(), .Name = "", .BlindStructures = std::vector<std::optional<Blind>>{}};
  const size_t name_bytes =
      service_limits::kMaxListingBytes - 2 - (ToJsonText(first).size() + 1) - ToJsonText(large).size() - 8;
  large.Name = std::string(name_bytes / 6, '\x7F') + std::string(name_bytes % 6, 'x');
  // Measured above with an empty list of blinds but stored without one, as blind levels have a
  // table of their own.
  large.BlindStructures.reset();
  const std::string record = ToJsonText(large);
  const std::pair<std::string, std::string> changes[] = {
      {"UpsertTournament", ToJsonText(TournamentDto{})},
      {"UpsertBlind", ToJsonText(Blind{.TsTournamentId = first.Id, .BigBlind = 20})},
  };
  for (const auto& [call, body] : changes) {
    const Reply refusal = PostWhileMeasured(call, body, [&](Database& database) {
      database.Run("INSERT INTO tournaments VALUES (?1, ?2, ?3)", {User(), large.Id.ToString(), record});
    });
    EXPECT_EQ(refusal.Status, 400) << call;
    EXPECT_THAT(refusal.Body, testing::HasSubstr("The tournament would take")) << call;
    // Read past the service, to see that the refused call left neither a tournament nor a blind
    // level. The second column counts the levels of the whole table.
    const std::vector<Database::Row> stored =
        Database(service_.DataFolder() / "service.db")
            .Run("SELECT id, (SELECT count(*) FROM blinds) FROM tournaments WHERE user = ?1 ORDER BY rowid", {User()});
    EXPECT_THAT(stored, ElementsAre(ElementsAre(first.Id.ToString(), "0"), ElementsAre(large.Id.ToString(), "0")))
        << call;
    // The next case inserts the same id again and must start from the first tournament alone.
    Post("DeleteTournament?id=" + large.Id.ToString());
  }
}

TEST_F(UserDataTest, HistoryItemsKeepTheirOrderFollowTheirParentAndBearTheMomentWhenTheServiceFirstStoredThem) {
  const Guid folder = Guid::New();
  const DateTime long_ago = *DateTime::TryParse("2000-01-01T00:00:00Z");
  HistoryItemDto first{.Id = Guid::New(),
                       .ParentId = folder,
                       .Key = R"({"pure":true})",
                       .Created = long_ago,
                       .MemoryRequired = 1ULL << 40,
                       .Stored = long_ago};
  HistoryItemDto second{.Id = Guid::New(), .ParentId = folder, .LazyLoad = true};
  // The two moments enclose only the first storing of each item. The later replacement of the
  // first falls outside, so the upper bound below would fail if a replacement renewed Stored.
  const DateTime before = DateTime::FromUtc(std::chrono::system_clock::now());
  Upsert(first);
  Upsert(second);
  const DateTime after = DateTime::FromUtc(std::chrono::system_clock::now());
  first.ParentId.reset();
  first.Calculated = *DateTime::TryParse("2031-05-06T07:08:09.1234567Z");
  Upsert(first);

  service_.Restart();
  const std::vector<HistoryItemDto> listed = History();
  ASSERT_EQ(listed.size(), 2);
  for (const HistoryItemDto& item : listed) {
    EXPECT_GE(item.Stored, before);
    EXPECT_LE(item.Stored, after);
  }
  first.Stored = listed[0].Stored;
  second.Stored = listed[1].Stored;
  EXPECT_THAT(listed, ElementsAre(first, second));
  EXPECT_THAT(Get<std::vector<HistoryItemDto>>("GetHistoryItemsByParent?parentId=" + folder.ToString()),
              ElementsAre(second));

  // One that the service stored before it kept the moment has its creation there.
  const HistoryItemDto earlier{.Id = Guid::New(), .Created = long_ago};
  Database(service_.DataFolder() / "service.db")
      .Run("INSERT INTO history VALUES (?1, ?2, '', ?3)", {User(), earlier.Id.ToString(), ToJsonText(earlier)});
  // Gives no Created, so the moment expected next has to come from the record that is replaced.
  Upsert(HistoryItemDto{.Id = earlier.Id, .Name = "renamed"});
  EXPECT_EQ(History().at(2).Stored, long_ago);
}

TEST_F(UserDataTest, ATournamentOwnsItsBlinds) {
  TournamentDto tournament = Upsert(TournamentDto{.Name = "Friday", .BlindStructures = {{Blind{.BigBlind = 20}}}});
  ASSERT_FALSE(tournament.Id.IsEmpty());
  Blind first = *tournament.BlindStructures->at(0);
  const Blind second = Upsert(Blind{.TsTournamentId = tournament.Id, .BigBlind = 40});
  first.Ante = 0.1;
  EXPECT_EQ(Upsert(first), first);

  tournament.Name = "Saturday";
  // A missing list leaves the stored levels as they are, and the reply brings them along.
  tournament.BlindStructures.reset();
  tournament = Upsert(tournament);
  service_.Restart();
  EXPECT_THAT(Tournaments(), ElementsAre(tournament));
  EXPECT_THAT(*tournament.BlindStructures, ElementsAre(first, second));

  // The levels posted here still carry the original's ids. The copy must get ids of its own, or
  // the next deletion would take a level from the original.
  const TournamentDto copy = Upsert(TournamentDto{.BlindStructures = tournament.BlindStructures});
  Post("DeleteBlind?id=" + std::to_string(copy.BlindStructures->at(0)->Id));
  EXPECT_EQ(Blinds(copy.Id).size(), 1);
  EXPECT_THAT(Blinds(tournament.Id), ElementsAre(first, second));

  // A list that is given replaces the stored one: the first level goes and the second keeps its
  // id.
  tournament.BlindStructures = {{second}};
  EXPECT_EQ(Upsert(tournament), tournament);

  Post("DeleteTournament?id=" + tournament.Id.ToString());
  EXPECT_THAT(Blinds(tournament.Id), IsEmpty());
  EXPECT_THAT(*RefusalOf("UpsertBlind", ToJsonText(second)).Message, testing::HasSubstr("no tournament"));
}

TEST_F(UserDataTest, ARefusedTournamentLeavesNothingBehind) {
  // The first level is valid and the null after it is not, so a tournament written before all its
  // levels were checked would show up below.
  RefusalOf("UpsertTournament", R"({"blindStructures":[{"bigBlind":20},null]})");
  EXPECT_THAT(Tournaments(), IsEmpty());
}

TEST_F(UserDataTest, NobodyReadsOrChangesAnotherUsersData) {
  HistoryItemDto item{.Id = Guid::New(), .ParentId = Guid::New(), .Name = "mine"};
  Upsert(item);
  item.Stored = History().at(0).Stored;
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
  // Creates a separate tournament of the same id under user 1. That is why the blind level refused
  // above is now accepted, but with a new id.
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
  // With an empty folder the loop would pass without checking a file.
  ASSERT_FALSE(std::filesystem::is_empty(service_.DataFolder()));
  for (const auto& file : std::filesystem::directory_iterator(service_.DataFolder())) {
    EXPECT_EQ(file.status().permissions(), perms::owner_read | perms::owner_write) << file;
  }
}

}  // namespace
}  // namespace quandrel
