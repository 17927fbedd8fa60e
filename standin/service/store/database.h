#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace quandrel {

/// An SQLite file that only its owner can read, shared by all threads.
///
/// Each thread's statements run on a connection of their own, so a long read keeps no other thread waiting, and the
/// writers of this process take turns. Once the file, or its journal (`-wal`) or the journal's index (`-shm`), is no
/// longer the one that was opened, every statement fails, since what it wrote would be lost: before the first failure,
/// what the journal holds is written into the file, if the file is still in place.
class Database {
 public:
  using Parameter = std::variant<std::int64_t, std::string_view>;
  using Row = std::vector<std::string>;

  /// Opens the file, creating it if need be.
  explicit Database(const std::filesystem::path& file);
  ~Database();

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  /// Runs one statement with `parameters` bound to ?1, ?2... and returns its rows, every column as text.
  std::vector<Row> Run(const char* sql, std::initializer_list<Parameter> parameters = {});

  /// As `Run`, but hands each row to `take` as it is read, its texts valid only during that call.
  void Each(const char* sql, std::initializer_list<Parameter> parameters,
            const std::function<void(std::span<const std::string_view>)>& take);

 private:
  using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

  /// Holds one connection for the statements that the constructing thread runs until its end, in one transaction.
  class Binding {
   public:
    Binding(Database& database, const char* begin);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    Database& Owner() const { return database_; }

   private:
    Database& database_;
    Connection connection_;
  };

 public:
  /// Keeps other threads and processes from writing. What was run is undone unless `Commit` is reached.
  class Transaction {
   public:
    explicit Transaction(Database& database);
    void Commit();

   private:
    std::unique_lock<std::mutex> writing_;  // Taken before the binding begins, given up after it ends.
    Binding binding_;
  };

  /// Shows the statements of this thread the database as it was at the first of them, while others write on.
  class Snapshot {
   public:
    explicit Snapshot(Database& database) : binding_(database, "BEGIN DEFERRED") {}

   private:
    Binding binding_;
  };

 private:
  /// A file's device and inode; none when nothing is at its path.
  using Identity = std::optional<std::pair<dev_t, ino_t>>;
  static Identity IdentityOf(const std::filesystem::path& file);

  /// Fails once the files are not those that were opened, or have not been since; `connection` is this thread's.
  void RequireInPlace(sqlite3* connection);
  /// Writes what the journal holds into the file, through a connection that reads the journal that was opened.
  void Rescue(sqlite3* connection);

  Connection Open() const;
  Connection Take();
  void GiveBack(Connection connection);
  /// The connection bound to this thread, if any.
  sqlite3* Bound();

  std::filesystem::path file_;
  Identity journal_, index_;  ///< Of the `-wal` and `-shm` files as opened.
  std::atomic<bool> lost_ = false;
  std::mutex mutex_;  ///< Guards the two members below.
  std::vector<Connection> idle_;
  std::map<std::thread::id, sqlite3*> bound_;
  /// A writer of this process waits here rather than for the file's lock, which gives up after a while.
  std::mutex writing_;
};

}  // namespace quandrel
