#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;

namespace quandrel {

/// An SQLite file that only its owner can read, shared by all threads.
///
/// Each thread's statements run on a connection of their own, so a long read keeps no other thread waiting, and the
/// writers of this process take turns. A statement fails once the file is no longer the one that was opened: what it
/// wrote would be lost.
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
  Connection Open() const;
  Connection Take();
  void GiveBack(Connection connection);
  /// The connection bound to this thread, if any.
  sqlite3* Bound();

  std::filesystem::path file_;
  std::mutex mutex_;  ///< Guards the two members below.
  std::vector<Connection> idle_;
  std::map<std::thread::id, sqlite3*> bound_;
  /// A writer of this process waits here rather than for the file's lock, which gives up after a while.
  std::mutex writing_;
};

}  // namespace quandrel
