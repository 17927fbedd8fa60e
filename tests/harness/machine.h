#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "domain/user/history_item.h"
#include "harness/child_process.h"
#include "support/temporary_folder.h"
#include "utilities/function_ref.h"
#include "utilities/guid.h"

namespace quandrel::harness {

/// A user's machine in a temporary folder: a home, a working folder, an installed host program with its address file,
/// and `quandrel-service` running on a free port. Machines share nothing, so any number may exist at once.
class Machine {
 public:
  static constexpr int kUsers = 3;

  Machine();

  static std::string EmailOf(int user) { return "user" + std::to_string(user) + "@example.com"; }

  std::filesystem::path Home() const { return folder_.Path() / "home"; }
  std::filesystem::path WorkingFolder() const { return folder_.Path() / "work"; }
  std::filesystem::path HostProgram() const { return folder_.Path() / "application/host"; }
  std::filesystem::path StorageFolder() const { return Home() / "Library/Application Support/Quandrel/storage"; }

  /// The ".slv" files.
  std::vector<std::filesystem::path> SavedSolutions() const;

  const std::string& Address() const { return address_; }
  const std::string& SessionOf(int user = 0) const { return sessions_.at(user); }

  /// These replace the settings file and the address file, for hosts that start later. At first the address is the
  /// service's, and the settings are {"Quandrel":{"AllowExceptionsReporting":true}}.
  void WriteSettings(const std::string& text) const;
  void WriteAddress(const std::string& address) const;

  void StopService(int signal = SIGTERM) { service_.value().Stop(signal); }
  pid_t ServiceProcessId() const { return service_.value().Id(); }

  /// The service's reply to a listing of the user's history items, asked of it directly.
  std::string HistoryItemsOf(int user = 0) const;

  /// Waits until the service lists a history item of the user under each of these ids, as a host does before it exits
  /// when the next process must list those entries. Raises when a few minutes pass first.
  void AwaitKept(std::span<const Guid> ids, int user = 0) const;

  /// The same, for items that also hold what `is_kept` looks for.
  void AwaitKept(std::span<const Guid> ids, FunctionRef<bool(const HistoryItemDto&)> is_kept, int user = 0) const;

  /// With the same address, data and sessions as before.
  void StartService();

  /// Stops the service and starts it with the same address on the database of a folder of the machine's, whose users
  /// are these, and gives their sessions. The machine's own database is "service", and its users are those of
  /// `EmailOf`; sessions, history and user data are the database's. The home folder stays the same.
  std::vector<std::string> SwitchDatabase(const std::string& folder, const std::vector<std::string>& users);

 private:
  std::vector<std::string> Start();

  TemporaryFolder folder_;
  std::filesystem::path database_ = folder_.Path() / "service";
  std::vector<std::string> users_;
  std::optional<ChildProcess> service_;
  std::string address_;
  std::vector<std::string> sessions_;
};

}  // namespace quandrel::harness
