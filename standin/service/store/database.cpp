#include "service/store/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>
#include <sqlite3.h>

namespace quandrel {
namespace {

constexpr int kBusyTimeoutMs = 5000;

/// SQLite would create the file readable by all; it gives its journal the permissions that the file has.
void MakePrivateFile(const std::filesystem::path& file) {
  using std::filesystem::perms;
  // Closing a descriptor drops this process's locks on the file, so an existing file is never opened here.
  const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (descriptor >= 0) {
    close(descriptor);
  } else if (errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "Cannot create " + file.string());
  }
  std::filesystem::permissions(file, perms::owner_read | perms::owner_write);
}

int Bind(sqlite3_stmt* statement, int index, const Database::Parameter& parameter) {
  if (const auto* number = std::get_if<std::int64_t>(&parameter)) return sqlite3_bind_int64(statement, index, *number);
  const auto text = std::get<std::string_view>(parameter);
  // A null pointer would bind NULL in place of the empty text.
  return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

/// Whether the file behind `connection` is no longer the one at its path: removed or replaced.
bool HasMoved(sqlite3* connection) {
  int moved = 0;
  sqlite3_file_control(connection, "main", SQLITE_FCNTL_HAS_MOVED, &moved);
  return moved != 0;
}

/// Whether `connection` has the journal open, as it has once it has read the database.
bool ReadsJournal(sqlite3* connection) {
  sqlite3_file* journal = nullptr;
  return sqlite3_file_control(connection, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK && journal &&
         journal->pMethods;
}

/// Writes into the file what the journal that `connection` reads holds, as far as no reader keeps it from doing so.
bool Checkpoint(sqlite3* connection) {
  int logged = 0, copied = 0;
  return ReadsJournal(connection) &&
         sqlite3_wal_checkpoint_v2(connection, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) == SQLITE_OK &&
         logged == copied;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
  return file.string() + suffix;
}

void Check(sqlite3* connection, bool succeeded) {
  if (!succeeded) throw std::runtime_error(std::string("Database failure: ") + sqlite3_errmsg(connection));
}

}  // namespace

Database::Database(const std::filesystem::path& file) : file_(file) {
  MakePrivateFile(file);
  Connection first = Open();
  Check(first.get(), sqlite3_exec(first.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK);
  // A reading opens the journal and its index, which stay open, and so in place, while any connection is.
  Check(first.get(), sqlite3_exec(first.get(), "SELECT 1 FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK);
  journal_ = IdentityOf(WithSuffix(file_, "-wal"));
  index_ = IdentityOf(WithSuffix(file_, "-shm"));
  idle_.push_back(std::move(first));
}

Database::~Database() = default;

auto Database::IdentityOf(const std::filesystem::path& file) -> Identity {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return std::nullopt;
  return std::pair(status.st_dev, status.st_ino);
}

void Database::RequireInPlace(sqlite3* connection) {
  if (!lost_) {
    const bool moved = HasMoved(connection);
    if (!moved && IdentityOf(WithSuffix(file_, "-wal")) == journal_ &&
        IdentityOf(WithSuffix(file_, "-shm")) == index_) {
      return;
    }
    // A journal that is no longer at its path is lost when the process ends; what it holds is not, once in the file.
    if (!lost_.exchange(true) && !moved) Rescue(connection);
  }
  throw std::runtime_error(
      fmt::format("The database {} or its journal was removed or replaced while the service ran", file_.string()));
}

void Database::Rescue(sqlite3* connection) {
  // A connection within a transaction cannot write the journal into the file. No connection opened after the journal
  // moved has read the database, since none gets past `RequireInPlace`: each that has reads the journal that was
  // opened.
  if (sqlite3_get_autocommit(connection) && Checkpoint(connection)) return;
  std::vector<Connection> idle;
  {
    const std::scoped_lock lock(mutex_);
    idle.swap(idle_);
  }
  for (const Connection& other : idle) {
    if (Checkpoint(other.get())) break;
  }
  const std::scoped_lock lock(mutex_);
  std::ranges::move(idle, std::back_inserter(idle_));
}

Database::Connection Database::Open() const {
  sqlite3* opened = nullptr;
  const int status = sqlite3_open_v2(file_.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
  Connection connection(opened, sqlite3_close);
  Check(connection.get(), status == SQLITE_OK);
  sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs);
  Check(connection.get(),
        sqlite3_exec(connection.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) == SQLITE_OK);
  return connection;
}

Database::Connection Database::Take() {
  {
    const std::scoped_lock lock(mutex_);
    if (!idle_.empty()) {
      Connection connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  return Open();
}

void Database::GiveBack(Connection connection) {
  const std::scoped_lock lock(mutex_);
  idle_.push_back(std::move(connection));
}

sqlite3* Database::Bound() {
  const std::scoped_lock lock(mutex_);
  const auto found = bound_.find(std::this_thread::get_id());
  return found == bound_.end() ? nullptr : found->second;
}

std::vector<Database::Row> Database::Run(const char* sql, std::initializer_list<Parameter> parameters) {
  std::vector<Row> rows;
  Each(sql, parameters, [&](std::span<const std::string_view> row) { rows.emplace_back(row.begin(), row.end()); });
  return rows;
}

void Database::Each(const char* sql, std::initializer_list<Parameter> parameters,
                    const std::function<void(std::span<const std::string_view>)>& take) {
  const auto give_back = [this](sqlite3* taken) { GiveBack(Connection(taken, sqlite3_close)); };
  std::unique_ptr<sqlite3, decltype(give_back)> own(nullptr, give_back);
  sqlite3* connection = Bound();
  if (!connection) {
    own.reset(Take().release());
    connection = own.get();
  }
  RequireInPlace(connection);
  {
    std::unique_lock<std::mutex> writing;
    sqlite3_stmt* statement = nullptr;
    Check(connection, sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalizer(statement, sqlite3_finalize);
    if (own && !sqlite3_stmt_readonly(statement)) writing = std::unique_lock(writing_);

    int index = 0;
    for (const Parameter& parameter : parameters) Check(connection, Bind(statement, ++index, parameter) == SQLITE_OK);

    std::vector<std::string_view> row(static_cast<size_t>(sqlite3_column_count(statement)));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int column = 0; column < static_cast<int>(row.size()); ++column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        row[column] = {text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column))};
      }
      take(row);
    }
    Check(connection, step == SQLITE_DONE);
  }
  // A file moved while the statement ran took what it wrote along, a commit included.
  RequireInPlace(connection);
}

Database::Binding::Binding(Database& database, const char* begin) : database_(database), connection_(database.Take()) {
  try {
    database_.RequireInPlace(connection_.get());
  } catch (...) {
    // Closed, the last connection would remove whatever files are at the journal's paths now.
    database_.GiveBack(std::move(connection_));
    throw;
  }
  Check(connection_.get(), sqlite3_exec(connection_.get(), begin, nullptr, nullptr, nullptr) == SQLITE_OK);
  const std::scoped_lock lock(database_.mutex_);
  database_.bound_.emplace(std::this_thread::get_id(), connection_.get());
}

Database::Binding::~Binding() {
  {
    const std::scoped_lock lock(database_.mutex_);
    database_.bound_.erase(std::this_thread::get_id());
  }
  if (!sqlite3_get_autocommit(connection_.get())) {
    sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  database_.GiveBack(std::move(connection_));
}

Database::Transaction::Transaction(Database& database)
    : writing_(database.writing_), binding_(database, "BEGIN IMMEDIATE") {}

void Database::Transaction::Commit() { binding_.Owner().Run("COMMIT"); }

}  // namespace quandrel
