#include "service/store/user_store.h"

#include <algorithm>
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
};

// Each change to a user's contents, or to its tournaments with their blind levels, is counted by the database, by
// whatever writes it, so that a write can tell whether what it measured is still what is stored.
constexpr std::string_view kContentChanges = "content_changes", kTournamentChanges = "tournament_changes";

/// The counted tables, with the table of their counts and the name that their triggers begin with.
constexpr struct {
  std::string_view Table, Counts, Trigger;
} kCounted[] = {
    {"contents", kContentChanges, "content"},
    {"tournaments", kTournamentChanges, "tournament"},
    {"blinds", kTournamentChanges, "blind"},
};

/// The tables and triggers that keep the counts. Each is made where missing, as in a database from before it was kept:
/// a user's count then starts from none, which is all that a write compares it with.
std::vector<std::string> CountingSchema() {
  std::vector<std::string> statements;
  for (const auto& [table, counts, trigger] : kCounted) {
    statements.push_back(
        fmt::format("CREATE TABLE IF NOT EXISTS {} (user INTEGER PRIMARY KEY, changes INTEGER NOT NULL)", counts));
    for (const auto& [event, name, row] : {std::array<std::string_view, 3>{"INSERT", "added", "new"},
                                           std::array<std::string_view, 3>{"UPDATE", "replaced", "new"},
                                           std::array<std::string_view, 3>{"DELETE", "deleted", "old"}}) {
      statements.push_back(
          fmt::format("CREATE TRIGGER IF NOT EXISTS {}_{} AFTER {} ON {} BEGIN"
                      " INSERT INTO {} VALUES ({}.user, 1) ON CONFLICT DO UPDATE SET changes = changes + 1; END",
                      trigger, name, event, table, counts, row));
    }
  }
  return statements;
}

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

/// A stored history item as it is listed. The service kept no moment of its own before it kept `Stored`; what it kept
/// then stands.
HistoryItemDto ListedHistoryItem(std::string_view record) {
  HistoryItemDto item = FromJsonText<HistoryItemDto>(record).value();
  item.Stored = item.Stored.value_or(item.Created);
  return item;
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
  for (const std::string& statement : CountingSchema()) database_.Run(statement.c_str());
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
  WriteMeasured(
      user, kContentChanges,
      [&] {
        size_t changed = std::string::npos;
        const std::vector<Listing::Size> before = ContentSizes(user, name, type, changed);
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
      },
      [&] {
        database_.Run("INSERT INTO contents VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO UPDATE SET content = ?6",
                      {user, name, type, id, now, content});
      });
}

void UserStore::WriteMeasured(int user, std::string_view counts, const std::function<void()>& measure,
                              const std::function<void()>& write) {
  const std::string read = fmt::format("SELECT coalesce((SELECT changes FROM {} WHERE user = ?1), 0)", counts);
  const auto changes = [&] { return database_.Run(read.c_str(), {user}).at(0).at(0); };
  for (;;) {
    std::string measured;
    {
      const Database::Snapshot snapshot(database_);
      measured = changes();
      measure();
    }
    Database::Transaction transaction(database_);
    if (changes() != measured) continue;
    write();
    transaction.Commit();
    return;
  }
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
  const std::string id = item.Id.ToString();
  HistoryItemDto stored = item;
  Database::Transaction transaction(database_);
  const std::vector<Database::Row> earlier =
      database_.Run("SELECT record FROM history WHERE user = ?1 AND id = ?2", {user, id});
  stored.Stored =
      earlier.empty() ? DateTime::FromUtc(std::chrono::system_clock::now()) : ListedHistoryItem(earlier[0][0]).Stored;
  database_.Run("INSERT INTO history VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET parent = ?3, record = ?4",
                {user, id, item.ParentId ? item.ParentId->ToString() : "", ToJsonText(stored)});
  transaction.Commit();
}

void UserStore::ListHistoryItems(int user, std::string& out) {
  ListHistory("SELECT record FROM history WHERE user = ?1 ORDER BY rowid", {user}, out);
}

void UserStore::ListHistoryItemsByParent(int user, const Guid& parent, std::string& out) {
  ListHistory("SELECT record FROM history WHERE user = ?1 AND parent = ?2 ORDER BY rowid", {user, parent.ToString()},
              out);
}

void UserStore::ListHistory(const char* sql, std::initializer_list<Database::Parameter> parameters, std::string& out) {
  out += '[';
  bool first = true;
  database_.Each(sql, parameters, [&](std::span<const std::string_view> row) {
    if (!std::exchange(first, false)) out += ',';
    out += ToJsonText(ListedHistoryItem(row[0]));
  });
  out += ']';
}

TournamentDto UserStore::UpsertTournament(int user, TournamentDto tournament) {
  if (tournament.Id.IsEmpty()) tournament.Id = Guid::New();
  TournamentDto stored = tournament;
  stored.BlindStructures.reset();
  const std::string record = ToJsonText(stored);
  TournamentSize changed{.Id = stored.Id};
  stored.BlindStructures.emplace();
  changed.RecordBytes = ToJsonText(stored).size();

  std::vector<TournamentSize> before;
  WriteMeasured(
      user, kTournamentChanges, [&] { before = TournamentSizes(user); },
      [&] {
        database_.Run("INSERT INTO tournaments VALUES (?1, ?2, ?3) ON CONFLICT DO UPDATE SET record = ?3",
                      {user, stored.Id.ToString(), record});
        if (tournament.BlindStructures) ReplaceBlinds(user, tournament);
        stored = WithStoredBlinds(user, std::move(stored));
        for (const std::optional<BlindStructureTournamentDto>& blind : *stored.BlindStructures) changed.Add(*blind);
        std::vector<TournamentSize> after = before;
        const auto at = std::ranges::find(after, stored.Id, &TournamentSize::Id);
        const auto index = static_cast<size_t>(at - after.begin());
        // A new tournament is listed last.
        if (at == after.end()) {
          after.push_back(changed);
        } else {
          *at = changed;
        }
        RequireTournamentListable(before, after, index);
      });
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

void UserStore::TournamentSize::Add(const BlindStructureTournamentDto& blind) {
  BlindBytes += ToJsonText(blind).size();
  ++Blinds;
}

void UserStore::TournamentSize::Remove(const BlindStructureTournamentDto& blind) {
  BlindBytes -= ToJsonText(blind).size();
  --Blinds;
}

Listing::Size UserStore::TournamentSize::InListing() const {
  // The levels are written as each is alone, side by side.
  return {RecordBytes + BlindBytes + (Blinds > 0 ? Blinds - 1 : 0), kTournamentStubBytes};
}

std::vector<UserStore::TournamentSize> UserStore::TournamentSizes(int user) {
  std::vector<TournamentSize> sizes;
  EachTournament(user, [&](const TournamentDto& tournament, const std::string& text) {
    TournamentSize& size = sizes.emplace_back(TournamentSize{.Id = tournament.Id});
    for (const std::optional<BlindStructureTournamentDto>& blind : *tournament.BlindStructures) size.Add(*blind);
    size.RecordBytes = text.size() - size.InListing().Bytes;
  });
  return sizes;
}

void UserStore::RequireTournamentListable(std::span<const TournamentSize> before, std::span<const TournamentSize> after,
                                          size_t changed) {
  const auto in_listing = [](std::span<const TournamentSize> sizes) {
    std::vector<Listing::Size> listed;
    for (const TournamentSize& size : sizes) listed.push_back(size.InListing());
    return listed;
  };
  RequireListable(in_listing(before), in_listing(after), changed, "tournament");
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
  // A tournament is listed with its blinds. The level replaced, if any, may belong to another of the user's
  // tournaments.
  std::vector<TournamentSize> before;
  std::vector<Database::Row> replaced;
  WriteMeasured(
      user, kTournamentChanges,
      [&] {
        before = TournamentSizes(user);
        replaced =
            database_.Run("SELECT tournament, json_set(record, '$.id', id) FROM blinds WHERE user = ?1 AND id = ?2",
                          {user, blind.Id});
      },
      [&] {
        blind = StoreBlind(user, blind);
        std::vector<TournamentSize> after = before;
        const auto of = [&](const Guid& tournament) {
          return std::ranges::find(after, tournament, &TournamentSize::Id);
        };
        for (const Database::Row& row : replaced) {
          if (const auto at = of(Guid::Parse(row[0])); at != after.end()) {
            at->Remove(FromJsonText<BlindStructureTournamentDto>(row[1]).value());
          }
        }
        const auto at = of(blind.TsTournamentId);
        if (at != after.end()) at->Add(blind);
        RequireTournamentListable(before, after, static_cast<size_t>(at - after.begin()));
      });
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
