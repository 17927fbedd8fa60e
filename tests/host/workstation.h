#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/wire.h"
#include "support/temporary_folder.h"

namespace quandrel::harness {

struct Outcome {
  int ExitCode = 0;
  std::string Output;
  std::string Errors;

  friend void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "exit code " << outcome.ExitCode << ", output:\n" << outcome.Output << "errors:\n" << outcome.Errors;
  }
};

/// A machine in a temporary folder, with `quandrel` installed and pointed at a port of its own. No service runs at
/// first.
class Workstation {
 public:
  enum class Screen { Pipe, Terminal };

  /// A program that has been started there.
  class Program {
   public:
    Program(const Workstation& station, const std::vector<std::string>& command, Screen screen = Screen::Pipe);

    /// Gives the output so far, once it has this text or has ended. Raises if that takes minutes.
    const std::string& AwaitOutput(std::string_view text);

    /// Sends the signal, if any, and waits until the program has ended, and all that share its error stream.
    Outcome Finish(int signal = 0);

   private:
    std::optional<Descriptor> output_;
    std::optional<Descriptor> errors_;
    std::optional<ChildProcess> process_;
    std::string text_;
  };

  Workstation();

  const std::filesystem::path& Folder() const { return folder_.Path(); }
  std::string Quandrel() const { return Folder() / "bin/quandrel"; }
  std::string Service() const { return Folder() / "bin/quandrel-service"; }
  std::string Port() const { return std::to_string(port_); }

  /// Into the working folder. Gives `name` back.
  std::string Write(const std::string& name, const std::string& text) const;

  size_t SavedSolutions() const;
  /// The folder of the service's database, where the host starts it.
  std::filesystem::path ServiceData() const { return Folder() / ".local/share/quandrel"; }
  /// The ids of the records that the service at the port keeps for the session, as the internal API lists them.
  std::vector<std::string> KeptRecords(const std::string& session) const;
  bool IsServiceListening() const;

  Outcome Run(const std::vector<std::string>& command) const { return Program(*this, command).Finish(); }
  Outcome RunQuandrel(std::vector<std::string> arguments) const;

 private:
  TemporaryFolder folder_;
  Descriptor reservation_;
  int port_ = 0;
};

}  // namespace quandrel::harness
