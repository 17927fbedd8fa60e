#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quandrel::harness {

/// A running program. It is killed with this object, and when the thread that started it ends.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> Command;  ///< The program's path, then its arguments.
    std::filesystem::path WorkingFolder = ".";
    std::map<std::string, std::string> Environment;  ///< On top of this process's own.
    int Input = 0;
    int Output = 1;
    int Errors = 2;
    /// Even when run by root, it may not read or write what the permissions of a file forbid, as far as the system
    /// lets a process give up that power.
    bool ObeysPermissions = false;
  };

  explicit ChildProcess(const Options& options);
  ~ChildProcess() {
    try {
      Stop(SIGKILL);
    } catch (...) {
      // The program outlives the kill, in an uninterruptible wait: nothing more can be done.
    }
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Id() const { return id_; }

  /// Sends the signal and waits. Gives the exit code, or 128 plus the signal that ended the program, also if it had
  /// ended before. A program that has not ended within `kPatience` is killed, and that raises.
  int Stop(int signal);

  static constexpr std::chrono::minutes kPatience{2};

 private:
  static constexpr int kRunning = -1;

  pid_t id_;
  int exit_code_ = kRunning;
};

/// Raises `std::system_error` for a negative result of a system call.
int Checked(int result, const char* call);

}  // namespace quandrel::harness
