#include "service/store/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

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

}  // namespace

Database::Database(const std::filesystem::path& file) : connection_(nullptr, sqlite3_close) {
  MakePrivateFile(file);
  sqlite3* connection = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr);
  connection_.reset(connection);
  Check(opened == SQLITE_OK);
  sqlite3_busy_timeout(connection, kBusyTimeoutMs);
  Run("PRAGMA journal_mode = WAL");
  Run("PRAGMA foreign_keys = ON");
}

std::vector<Database::Row> Database::Run(const char* sql, std::initializer_list<Parameter> parameters) {
  std::vector<Row> rows;
  Each(sql, parameters, [&](std::span<const std::string_view> row) { rows.emplace_back(row.begin(), row.end()); });
  return rows;
}

void Database::Each(const char* sql, std::initializer_list<Parameter> parameters,
                    const std::function<void(std::span<const std::string_view>)>& take) {
  const std::scoped_lock lock(mutex_);
  sqlite3_stmt* statement = nullptr;
  Check(sqlite3_prepare_v2(connection_.get(), sql, -1, &statement, nullptr) == SQLITE_OK);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalizer(statement, sqlite3_finalize);

  int index = 0;
  for (const Parameter& parameter : parameters) Check(Bind(statement, ++index, parameter) == SQLITE_OK);

  std::vector<std::string_view> row(static_cast<size_t>(sqlite3_column_count(statement)));
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    for (int column = 0; column < static_cast<int>(row.size()); ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      row[column] = {text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column))};
    }
    take(row);
  }
  Check(step == SQLITE_DONE);
}

void Database::Check(bool succeeded) const {
  if (!succeeded) throw std::runtime_error(std::string("Database failure: ") + sqlite3_errmsg(connection_.get()));
}

Database::Transaction::Transaction(Database& database) : database_(database), lock_(database.mutex_) {
  database_.Run("BEGIN IMMEDIATE");
}

Database::Transaction::~Transaction() {
  sqlite3* connection = database_.connection_.get();
  if (!sqlite3_get_autocommit(connection)) sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::Commit() { database_.Run("COMMIT"); }

}  // namespace quandrel
