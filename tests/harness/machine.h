#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "support/temporary_folder.h"

namespace quandrel::harness {

/// A user's machine in a temporary folder: a home, a working folder, an installed host program with its address file,
/// and `quandrel-service` running on a free port. Machines share nothing, so any number may exist at once.
class Machine {
 public:
  static constexpr int kUsers = 3;

  Machine();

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

  /// With the same address, data and sessions as before.
  void StartService();

 private:
  TemporaryFolder folder_;
  std::optional<ChildProcess> service_;
  std::string address_;
  std::vector<std::string> sessions_;
};

}  // namespace quandrel::harness
