#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "service/service.h"

namespace quandrel {
namespace {

struct ReadyLine {
  std::string Address;
  std::vector<Guid> Sessions;

  BOOST_DESCRIBE_CLASS(ReadyLine, (), (Address, Sessions), (), ())
};

std::filesystem::path DefaultDataFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && *data_home) return std::filesystem::path(data_home) / "quandrel";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".local/share/quandrel";
}

/// To be called before any thread starts: they inherit the mask, so only `sigwait` receives these signals.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

/// A file mapped into memory that is cut short or cannot take a write, the database's service.db-shm among them,
/// raises SIGBUS where the memory is touched, and nothing can go on there. Only the line is added: the program still
/// ends of the signal.
void SayWhyOnBusError() {
  struct sigaction action {};
  action.sa_handler = [](int) {
    constexpr std::string_view kLine =
        "quandrel-service: a file mapped into memory, such as the database's service.db-shm, was cut short or could "
        "not be written\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine.data(), kLine.size());
  };
  // Once back, the access faults again and the signal ends the program as it would have.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGBUS, &action, nullptr);
}

void ServeUntilStopped(const ServiceOptions& options) {
  const sigset_t stop_signals = BlockStopSignals();
  const Service service(options);

  ReadyLine ready{service.Address()};
  for (const Session& session : service.Sessions()) ready.Sessions.push_back(session.Id);
  std::cout << ToJsonText(ready) << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
}

}  // namespace
}  // namespace quandrel

// NOLINTNEXTLINE(bugprone-exception-escape): before the try only the memory can run out, which ends the program.
int main(int argc, char** argv) {
  quandrel::ServiceOptions options{.DataFolder = quandrel::DefaultDataFolder()};
  CLI::App app("Builds game trees, reads hand histories and keeps user data for the Quandrel library on this machine.");
  app.option_defaults()->always_capture_default();
  app.add_option("--port", options.Port, "Loopback port; 0 picks a free one")->check(CLI::Range(0, 65535));
  app.add_option("--data", options.DataFolder, "Folder of the database")->type_name("DIR");
  app.add_option("--user", options.Users, "A user who gets a session; may be repeated")->type_name("EMAIL");
  CLI11_PARSE(app, argc, argv);

  // A write beyond a limit on the size of files then fails as it does on a full disk, and the request with it.
  std::signal(SIGXFSZ, SIG_IGN);
  quandrel::SayWhyOnBusError();
  try {
    quandrel::ServeUntilStopped(options);
    return EXIT_SUCCESS;
  } catch (const std::exception& error) {
    std::cerr << "quandrel-service: " << error.what() << '\n';
    return EXIT_FAILURE;
  }
}
