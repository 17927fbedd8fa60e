#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace quandrel {

/// An SQLite file that only its owner can read, shared by all threads.
class Database {
 public:
  using Parameter = std::variant<std::int64_t, std::string_view>;
  using Row = std::vector<std::string>;

  /// Opens the file, creating it if need be.
  explicit Database(const std::filesystem::path& file);

  /// Runs one statement with `parameters` bound to ?1, ?2... and returns its rows, every column as text.
  std::vector<Row> Run(const char* sql, std::initializer_list<Parameter> parameters = {});

  /// As `Run`, but hands each row to `take` as it is read, its texts valid only during that call.
  void Each(const char* sql, std::initializer_list<Parameter> parameters,
            const std::function<void(std::span<const std::string_view>)>& take);

  /// Keeps other threads and processes from writing. What was run is undone unless `Commit` is reached.
  class Transaction {
   public:
    explicit Transaction(Database& database);
    ~Transaction();
    void Commit();

   private:
    Database& database_;
    std::scoped_lock<std::recursive_mutex> lock_;
  };

 private:
  void Check(bool succeeded) const;

  std::recursive_mutex mutex_;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection_;
};

}  // namespace quandrel
