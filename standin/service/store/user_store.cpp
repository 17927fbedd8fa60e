#include "service/store/user_store.h"

#include <chrono>
#include <set>

#include "domain/json/dto.h"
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
  const std::string now = DateTime::FromUtc(std::chrono::system_clock::now()).ToString();
  database_.Run("INSERT INTO contents VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO UPDATE SET content = ?6",
                {user, name, type, Guid::New().ToString(), now, content});
}

void UserStore::DeleteContent(int user, const std::string& name, const std::string& type) {
  database_.Run("DELETE FROM contents WHERE user = ?1 AND name = ?2 AND type = ?3", {user, name, type});
}

std::vector<QuandrelUserContentDto> UserStore::Contents(int user) {
  std::vector<QuandrelUserContentDto> contents;
  for (const Database::Row& row :
       database_.Run("SELECT id, name, type, content, created FROM contents WHERE user = ?1 ORDER BY rowid", {user})) {
    contents.push_back({Guid::Parse(row[0]), row[1], row[2], row[3], DateTime::TryParse(row[4]).value()});
  }
  return contents;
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
  database_.Run("INSERT INTO tournaments VALUES (?1, ?2, ?3) ON CONFLICT DO UPDATE SET record = ?3",
                {user, stored.Id.ToString(), ToJsonText(stored)});
  if (tournament.BlindStructures) ReplaceBlinds(user, tournament);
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
    UpsertBlind(user, *blind);
  }
  for (const int id : unclaimed) DeleteBlind(user, id);
}

void UserStore::DeleteTournament(int user, const Guid& id) {
  database_.Run("DELETE FROM tournaments WHERE user = ?1 AND id = ?2", {user, id.ToString()});
}

std::vector<TournamentDto> UserStore::Tournaments(int user) {
  std::vector<TournamentDto> tournaments;
  for (const Database::Row& row :
       database_.Run("SELECT record FROM tournaments WHERE user = ?1 ORDER BY rowid", {user})) {
    tournaments.push_back(WithStoredBlinds(user, RecordOf<TournamentDto>(row)));
  }
  return tournaments;
}

TournamentDto UserStore::WithStoredBlinds(int user, TournamentDto tournament) {
  const std::vector<BlindStructureTournamentDto> blinds = Blinds(user, tournament.Id);
  tournament.BlindStructures.emplace(blinds.begin(), blinds.end());
  return tournament;
}

BlindStructureTournamentDto UserStore::UpsertBlind(int user, BlindStructureTournamentDto blind) {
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
  return RecordsOf<BlindStructureTournamentDto>(
      database_.Run("SELECT json_set(record, '$.id', id) FROM blinds WHERE user = ?1 AND tournament = ?2 ORDER BY id",
                    {user, tournament.ToString()}));
}

}  // namespace quandrel
