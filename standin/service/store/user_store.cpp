#include "service/store/user_store.h"

#include <array>
#include <chrono>
#include <limits>
#include <set>

#include <fmt/core.h>
#include <utf8.h>

#include "domain/json/dto.h"
#include "domain/user/service_limits.h"
#include "service/store/listing.h"
#include "utilities/text/number_text.h"

namespace quandrel {
namespace {

// A record is kept as its JSON text, next to the columns by which it is found.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, session TEXT NOT NULL)",

    "CREATE TABLE IF NOT EXISTS contents (user INTEGER NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
    " id TEXT NOT NULL, created TEXT NOT NULL, content TEXT NOT NULL, PRIMARY KEY (user, name, type))",

    "CREATE TABLE IF NOT EXISTS history (user INTEGER NOT NULL, id TEXT NOT NULL, parent TEXT NOT NULL,"
    " record TEXT NOT NULL, PRIMARY KEY (user, id))",

    "CREATE TABLE IF NOT EXISTS tournaments (user INTEGER NOT NULL, id TEXT NOT NULL, record TEXT NOT NULL,"
    " PRIMARY KEY (user, id))",

    "CREATE TABLE IF NOT EXISTS blinds (id INTEGER PRIMARY KEY AUTOINCREMENT, user INTEGER NOT NULL,"
    " tournament TEXT NOT NULL, record TEXT NOT NULL,"
    " FOREIGN KEY (user, tournament) REFERENCES tournaments ON DELETE CASCADE)",

    // Counts each change to a user's contents, by whatever writes them, so that a write can tell whether what it
    // measured is still what is stored.
    "CREATE TABLE IF NOT EXISTS content_changes (user INTEGER PRIMARY KEY, changes INTEGER NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS content_added AFTER INSERT ON contents BEGIN"
    " INSERT INTO content_changes VALUES (new.user, 1) ON CONFLICT DO UPDATE SET changes = changes + 1; END",
    "CREATE TRIGGER IF NOT EXISTS content_replaced AFTER UPDATE ON contents BEGIN"
    " INSERT INTO content_changes VALUES (new.user, 1) ON CONFLICT DO UPDATE SET changes = changes + 1; END",
    "CREATE TRIGGER IF NOT EXISTS content_deleted AFTER DELETE ON contents BEGIN"
    " INSERT INTO content_changes VALUES (old.user, 1) ON CONFLICT DO UPDATE SET changes = changes + 1; END",
};

constexpr const char* kBlindsOf =
    "SELECT json_set(record, '$.id', id) FROM blinds WHERE user = ?1 AND tournament = ?2 ORDER BY id";

/// Sessions do not expire. The date is fixed because the library drops a user's engine when the session changes.
constexpr std::chrono::sys_days kSessionEnd = std::chrono::year(9000) / 1 / 1;

/// The record in the row's first column.
template <class T>
T RecordOf(const Database::Row& row) {
  return FromJsonText<T>(row[0]).value();
}

template <class T>
std::vector<T> RecordsOf(const std::vector<Database::Row>& rows) {
  std::vector<T> records;
  for (const Database::Row& row : rows) records.push_back(RecordOf<T>(row));
  return records;
}

int IdOf(const std::string& column) { return ParseInteger<int>(column).value(); }

constexpr std::string_view kContentKey = R"(,"content":)";

/// A content as listed without its text: all but the closing brace is also the start of the whole record.
std::string ContentStub(std::span<const std::string_view> row) {
  return ToJsonText(QuandrelUserContentDto{.Id = Guid::Parse(row[0]),
                                           .Name = std::string(row[1]),
                                           .ContentType = std::string(row[2]),
                                           .CreationDate = DateTime::TryParse(row[3]).value()});
}

/// What a content takes in a listing, given what its stub and its text take as JSON.
Listing::Size ContentSize(size_t stub_bytes, size_t text_bytes) {
  return {stub_bytes + kContentKey.size() + text_bytes, stub_bytes};
}

// The ids alone. A blind level's id is a number, so its stub is given room for the longest.
TournamentDto TournamentStub(const Guid& id) { return {.Id = id}; }
BlindStructureTournamentDto BlindStub(int id, const Guid& tournament) {
  return {.Id = id, .TsTournamentId = tournament};
}
const size_t kTournamentStubBytes = ToJsonText(TournamentStub({})).size();
const size_t kBlindStubBytes = ToJsonText(BlindStub(std::numeric_limits<int>::min(), {})).size();

/// A change that leaves a listing without the changed record's text, or without that of another record that it holds
/// whole, is not made. `before` and `after` are the sizes of the records in their order; the change puts the record at
/// `changed` of `after`, which has one more record when it is new.
void RequireListable(std::span<const Listing::Size> before, std::span<const Listing::Size> after, size_t changed,
                     std::string_view what) {
  const std::vector<bool> was_whole = Listing::Whole(before), is_whole = Listing::Whole(after);
  bool listable = is_whole[changed];
  size_t others = 0;  // What the others take in the listing before the change, each with its separator.
  for (size_t i = 0; i < before.size(); ++i) {
    if (i == changed) continue;
    listable = listable && (!was_whole[i] || is_whole[i]);
    others += (was_whole[i] ? before[i].Bytes : before[i].StubBytes) + 1;
  }
  if (listable) return;
  const size_t room = service_limits::kMaxListingBytes - 2;
  throw ArgumentException(
      fmt::format("The {} would take {} bytes in a listing, which holds at most {} beside the others", what,
                  after[changed].Bytes, room - std::min(room, others)));
}

/// A content's name or type, which a listing must give back as it was stored.
void RequireKey(const std::string& text, std::string_view what) {
  if (!utf8::is_valid(text.begin(), text.end())) throw ArgumentException(fmt::format("The {} is not UTF-8 text", what));
  if (text.find('\0') != std::string::npos) throw ArgumentException(fmt::format("The {} holds a NUL character", what));
}

}  // namespace

UserStore::UserStore(const std::filesystem::path& file) : database_(file) {
  for (const char* statement : kSchema) database_.Run(statement);
}

Session UserStore::SessionOf(const std::string& email) {
  database_.Run("INSERT OR IGNORE INTO users (email, session) VALUES (?1, ?2)", {email, Guid::New().ToString()});
  const Database::Row row = database_.Run("SELECT session, id FROM users WHERE email = ?1", {email}).at(0);
  return {.Id = Guid::Parse(row[0]),
          .User = VelboUser{.IdUser = IdOf(row[1]), .Email = email, .Username = email, .IsActive = true},
          .ActivityDate = DateTime::FromUtc(kSessionEnd)};
}

void UserStore::UpsertContent(int user, const std::string& name, const std::string& type, const std::string& content) {
  RequireKey(name, "name of a content");
  RequireKey(type, "type of a content");
  const std::string now = DateTime::FromUtc(std::chrono::system_clock::now()).ToString();
  const std::string id = Guid::New().ToString();
  const size_t text_bytes = JsonTextBytes(content);
  // Measuring reads the text of every content of the user, so it is done outside the writers' turn; the write then
  // goes ahead only if the user's contents are still those measured, and measures again otherwise.
  for (;;) {
    size_t changed = std::string::npos;
    std::string changes;
    std::vector<Listing::Size> before;
    {
      const Database::Snapshot snapshot(database_);
      changes = ContentChanges(user);
      before = ContentSizes(user, name, type, changed);
    }
    std::vector<Listing::Size> after = before;
    if (changed == std::string::npos) {
      changed = after.size();
      after.push_back(
          ContentSize(ContentStub(std::array<std::string_view, 4>{id, name, type, now}).size(), text_bytes));
    } else {
      // A replaced content keeps its id and creation date, and so its stub.
      after[changed] = ContentSize(before[changed].StubBytes, text_bytes);
    }
    RequireListable(before, after, changed, "content");
    Database::Transaction transaction(database_);
    if (ContentChanges(user) != changes) continue;
    database_.Run("INSERT INTO contents VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO UPDATE SET content = ?6",
                  {user, name, type, id, now, content});
    transaction.Commit();
    return;
  }
}

std::string UserStore::ContentChanges(int user) {
  return database_.Run("SELECT coalesce((SELECT changes FROM content_changes WHERE user = ?1), 0)", {user}).at(0).at(0);
}

std::vector<Listing::Size> UserStore::ContentSizes(int user, const std::string& name, const std::string& type,
                                                   size_t& at) {
  std::vector<Listing::Size> sizes;
  EachContent(user, [&](std::span<const std::string_view> row, const std::string& stub) {
    if (row[1] == name && row[2] == type) at = sizes.size();
    sizes.push_back(ContentSize(stub.size(), JsonTextBytes(row[4])));
  });
  return sizes;
}

void UserStore::DeleteContent(int user, const std::string& name, const std::string& type) {
  database_.Run("DELETE FROM contents WHERE user = ?1 AND name = ?2 AND type = ?3", {user, name, type});
}

void UserStore::EachContent(int user,
                            const std::function<void(std::span<const std::string_view>, const std::string&)>& take) {
  database_.Each("SELECT id, name, type, created, content FROM contents WHERE user = ?1 ORDER BY rowid", {user},
                 [&](std::span<const std::string_view> row) { take(row, ContentStub(row.first(4))); });
}

void UserStore::ListContents(int user, std::string& out) {
  const Database::Snapshot snapshot(database_);
  // A first pass measures, so that the text is made once, at its size: growing, it would be copied.
  size_t records = 0, stub_bytes = 0, whole_bytes = 0;
  EachContent(user, [&](std::span<const std::string_view> row, const std::string& stub) {
    ++records;
    stub_bytes += stub.size();
    whole_bytes += ContentSize(stub.size(), JsonTextBytes(row[4])).Bytes + 1;
  });
  out.reserve(out.size() + std::min(whole_bytes + 1, service_limits::kMaxListingBytes) +
              service_limits::kListingReplyRoom);
  Listing listing(out, records, stub_bytes);
  EachContent(user, [&](std::span<const std::string_view> row, std::string stub) {
    const Listing::Size size = ContentSize(stub.size(), JsonTextBytes(row[4]));
    if (!listing.Next(size.Bytes, size.StubBytes)) {
      listing.Text() += stub;
      return;
    }
    stub.pop_back();
    listing.Text().append(stub).append(kContentKey);
    AppendJsonText(listing.Text(), row[4]);
    listing.Text() += '}';
  });
  listing.Close();
}

void UserStore::UpsertHistoryItem(int user, const HistoryItemDto& item) {
  if (item.Id.IsEmpty()) throw ArgumentException("A history item needs an id");
  database_.Run("INSERT INTO history VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET parent = ?3, record = ?4",
                {user, item.Id.ToString(), item.ParentId ? item.ParentId->ToString() : "", ToJsonText(item)});
}

std::vector<HistoryItemDto> UserStore::HistoryItems(int user) {
  return RecordsOf<HistoryItemDto>(database_.Run("SELECT record FROM history WHERE user = ?1 ORDER BY rowid", {user}));
}

std::vector<HistoryItemDto> UserStore::HistoryItemsByParent(int user, const Guid& parent) {
  return RecordsOf<HistoryItemDto>(database_.Run(
      "SELECT record FROM history WHERE user = ?1 AND parent = ?2 ORDER BY rowid", {user, parent.ToString()}));
}

TournamentDto UserStore::UpsertTournament(int user, TournamentDto tournament) {
  if (tournament.Id.IsEmpty()) tournament.Id = Guid::New();
  TournamentDto stored = tournament;
  stored.BlindStructures.reset();

  Database::Transaction transaction(database_);
  size_t changed = 0;
  const std::vector<Listing::Size> before = TournamentSizes(user, stored.Id, changed);
  database_.Run("INSERT INTO tournaments VALUES (?1, ?2, ?3) ON CONFLICT DO UPDATE SET record = ?3",
                {user, stored.Id.ToString(), ToJsonText(stored)});
  if (tournament.BlindStructures) ReplaceBlinds(user, tournament);
  const std::vector<Listing::Size> after = TournamentSizes(user, stored.Id, changed);
  RequireListable(before, after, changed, "tournament");
  stored = WithStoredBlinds(user, std::move(stored));
  transaction.Commit();
  return stored;
}

void UserStore::ReplaceBlinds(int user, const TournamentDto& tournament) {
  std::set<int> unclaimed;
  for (const auto& blind : Blinds(user, tournament.Id)) unclaimed.insert(blind.Id);
  for (std::optional<BlindStructureTournamentDto> blind : *tournament.BlindStructures) {
    if (!blind) throw ArgumentException("blindStructures holds a null");
    // A copy of a tournament must not take the levels away from the original.
    if (unclaimed.erase(blind->Id) == 0) blind->Id = 0;
    blind->TsTournamentId = tournament.Id;
    StoreBlind(user, *blind);
  }
  for (const int id : unclaimed) DeleteBlind(user, id);
}

void UserStore::DeleteTournament(int user, const Guid& id) {
  database_.Run("DELETE FROM tournaments WHERE user = ?1 AND id = ?2", {user, id.ToString()});
}

void UserStore::EachTournament(int user, const std::function<void(const TournamentDto&, const std::string&)>& take) {
  database_.Each("SELECT record FROM tournaments WHERE user = ?1 ORDER BY rowid", {user},
                 [&](std::span<const std::string_view> row) {
                   const TournamentDto tournament = WithStoredBlinds(user, FromJsonText<TournamentDto>(row[0]).value());
                   take(tournament, ToJsonText(tournament));
                 });
}

std::vector<Listing::Size> UserStore::TournamentSizes(int user, const Guid& id, size_t& at) {
  std::vector<Listing::Size> sizes;
  EachTournament(user, [&](const TournamentDto& tournament, const std::string& text) {
    if (tournament.Id == id) at = sizes.size();
    sizes.push_back({text.size(), kTournamentStubBytes});
  });
  return sizes;
}

void UserStore::ListTournaments(int user, std::string& out) {
  const Database::Snapshot snapshot(database_);
  const size_t records = Count("SELECT count(*) FROM tournaments WHERE user = ?1", {user});
  Listing listing(out, records, records * kTournamentStubBytes);
  EachTournament(user, [&](const TournamentDto& tournament, const std::string& text) {
    listing.Text() +=
        listing.Next(text.size(), kTournamentStubBytes) ? text : ToJsonText(TournamentStub(tournament.Id));
  });
  listing.Close();
}

TournamentDto UserStore::WithStoredBlinds(int user, TournamentDto tournament) {
  const std::vector<BlindStructureTournamentDto> blinds = Blinds(user, tournament.Id);
  tournament.BlindStructures.emplace(blinds.begin(), blinds.end());
  return tournament;
}

BlindStructureTournamentDto UserStore::UpsertBlind(int user, BlindStructureTournamentDto blind) {
  // A tournament is listed with its blinds.
  Database::Transaction transaction(database_);
  size_t changed = 0;
  const std::vector<Listing::Size> before = TournamentSizes(user, blind.TsTournamentId, changed);
  blind = StoreBlind(user, blind);
  const std::vector<Listing::Size> after = TournamentSizes(user, blind.TsTournamentId, changed);
  RequireListable(before, after, changed, "tournament");
  transaction.Commit();
  return blind;
}

BlindStructureTournamentDto UserStore::StoreBlind(int user, BlindStructureTournamentDto blind) {
  const std::string tournament = blind.TsTournamentId.ToString();
  const std::vector<Database::Row> stored = database_.Run(
      "INSERT OR REPLACE INTO blinds"
      " SELECT (SELECT id FROM blinds WHERE user = ?1 AND id = ?3), user, id, ?4"
      " FROM tournaments WHERE user = ?1 AND id = ?2 RETURNING id",
      {user, tournament, blind.Id, ToJsonText(blind)});
  if (stored.empty()) throw ArgumentException("There is no tournament " + tournament);
  blind.Id = IdOf(stored[0][0]);
  return blind;
}

void UserStore::DeleteBlind(int user, int id) {
  database_.Run("DELETE FROM blinds WHERE user = ?1 AND id = ?2", {user, id});
}

std::vector<BlindStructureTournamentDto> UserStore::Blinds(int user, const Guid& tournament) {
  return RecordsOf<BlindStructureTournamentDto>(database_.Run(kBlindsOf, {user, tournament.ToString()}));
}

void UserStore::ListBlinds(int user, const Guid& tournament, std::string& out) {
  const Database::Snapshot snapshot(database_);
  const std::string id = tournament.ToString();
  const size_t records = Count("SELECT count(*) FROM blinds WHERE user = ?1 AND tournament = ?2", {user, id});
  Listing listing(out, records, records * kBlindStubBytes);
  database_.Each(kBlindsOf, {user, id}, [&](std::span<const std::string_view> row) {
    const auto blind = FromJsonText<BlindStructureTournamentDto>(row[0]).value();
    const std::string text = ToJsonText(blind);
    listing.Text() += listing.Next(text.size(), kBlindStubBytes) ? text : ToJsonText(BlindStub(blind.Id, tournament));
  });
  listing.Close();
}

size_t UserStore::Count(const char* sql, std::initializer_list<Database::Parameter> parameters) {
  return ParseInteger<size_t>(database_.Run(sql, parameters).at(0).at(0)).value();
}

}  // namespace quandrel
