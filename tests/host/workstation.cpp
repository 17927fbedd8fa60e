/*
 * Builds a throwaway machine for tests in a temporary folder: it installs the programs, holds a
 * local port for the service, and runs commands while collecting what they write. A started
 * program's output gathers in one buffer that lasts as long as the program object, so waiting for
 * a text and then finishing lose nothing between them. Reads wait on `poll` against a fixed
 * deadline, so a silent program ends in an exception and not in a hung test. The remaining methods
 * look at the outcome from outside, through the file system, a TCP connection or the service's
 * HTTP API.
 */
#include "host/workstation.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <system_error>

#include <boost/json.hpp>
#include <httplib.h>

#include "domain/settings/settings.h"
#include "utilities/failure.h"

namespace quandrel::harness {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// How long a test waits for a program's output, or for its end.
constexpr std::chrono::minutes kPatience{4};

/// What is left of the wait until `deadline`, for `poll`: 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline) {
  // Clamped because `poll` takes a negative timeout as no limit: 50 ms past the deadline must give
  // 0, not -50.
  return static_cast<int>(
      std::max<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0));
}

/// False at the end.
bool ReadMore(const Descriptor& input, std::string& text) {
  char buffer[4096];
  const ssize_t count = read(input.Number(), buffer, sizeof buffer);
  // A failed read counts as the end too. A pseudo-terminal relies on this, since on Linux its
  // reading side fails with EIO once the other side is closed.
  if (count > 0) text.append(buffer, count);
  return count > 0;
}

sockaddr_in Loopback(int port) { return {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}}; }

/// While a socket is bound like this and does not listen, the service can take its port but no other test is given it.
int ReservePort(const Descriptor& socket) {
  const int yes = 1;
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  // Port 0 lets the kernel pick a free port. Reuse is allowed only after that, so the pick itself
  // is made without sharing.
  Checked(bind(socket.Number(), reinterpret_cast<sockaddr*>(&address), size), "bind");
  Checked(setsockopt(socket.Number(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes), "setsockopt");
  Checked(getsockname(socket.Number(), reinterpret_cast<sockaddr*>(&address), &size), "getsockname");
  return ntohs(address.sin_port);
}

}  // namespace

Workstation::Program::Program(const Workstation& station, const std::vector<std::string>& command, Screen screen) {
  int output[2], errors[2];
  Checked(
      screen == Screen::Pipe ? pipe2(output, O_CLOEXEC) : openpty(&output[0], &output[1], nullptr, nullptr, nullptr),
      "open the output");
  Checked(pipe2(errors, O_CLOEXEC), "pipe");
  output_.emplace(output[0]);
  errors_.emplace(errors[0]);
  // These are our copies of the writing ends. They must close when the constructor returns, or the
  // readers would never see the end of either stream.
  const Descriptor their_output(output[1]), their_errors(errors[1]);
  process_.emplace(ChildProcess::Options{.Command = command,
                                         .WorkingFolder = station.Folder(),
                                         .Environment = {{"HOME", station.Folder()},
                                                         {"XDG_DATA_HOME", ""},
                                                         {"QUANDREL_SESSION", ""},
                                                         {"TERM", "xterm"},
                                                         {"NO_COLOR", ""}},
                                         .Output = output[1],
                                         .Errors = errors[1]});
}

// Searches everything written since the start, so a text that came earlier returns at once. A
// program that ends without writing it raises nothing, so the caller has to check the result.
const std::string& Workstation::Program::AwaitOutput(std::string_view text) {
  const auto deadline = Clock::now() + kPatience;
  while (text_.find(text) == text_.npos) {
    pollfd ready{.fd = output_->Number(), .events = POLLIN};
    if (poll(&ready, 1, MillisecondsLeft(deadline)) == 0) {
      throw TimeoutException("The program did not write \"" + std::string(text) + "\" within " +
                             std::to_string(kPatience.count()) + " min, only: " + text_);
    }
    if (!ReadMore(*output_, text_)) break;
  }
  return text_;
}

Outcome Workstation::Program::Finish(int signal) {
  // Signal 0 delivers nothing, so by default the program runs to its own end.
  kill(process_->Id(), signal);
  std::string errors;
  // Both are read as they come, since a program that fills one waits until it is read.
  pollfd streams[] = {{output_->Number(), POLLIN, 0}, {errors_->Number(), POLLIN, 0}};
  const std::pair<const Descriptor*, std::string*> readers[] = {{&*output_, &text_}, {&*errors_, &errors}};
  const auto deadline = Clock::now() + kPatience;
  for (size_t open = std::size(streams); open > 0;) {
    const int ready = poll(streams, std::size(streams), MillisecondsLeft(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (ready == 0) {
      throw TimeoutException("The program, or one that shares its error stream, did not end within " +
                             std::to_string(kPatience.count()) + " min. It wrote: " + text_ + "\nand: " + errors);
    }
    for (size_t i = 0; i < std::size(streams); ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      if (!ReadMore(*readers[i].first, *readers[i].second)) {
        // `poll` skips negative descriptors, so a finished stream no longer wakes the loop while
        // the other is still open.
        streams[i].fd = -1;
        --open;
      }
    }
  }
  return {process_->Stop(0), text_, errors};
}

// The socket is declared before the port, so it is already open when `ReservePort` binds it.
Workstation::Workstation()
    : reservation_(Checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket")),
      port_(ReservePort(reservation_)) {
  fs::create_directory(Folder() / "bin");
  // The address file lies beside the program's real path, so a symbolic link would not do.
  fs::copy_file(QUANDREL_PROGRAM, Quandrel());
  fs::create_symlink(QUANDREL_SERVICE_PROGRAM, Service());
  Write(fs::path("bin") / QuandrelSettings::kAddressFile, "http://127.0.0.1:" + Port());
}

// Replaces a file of that name. Its folder must already exist, which is why the constructor
// creates `bin` first.
std::string Workstation::Write(const std::string& name, const std::string& text) const {
  std::ofstream(Folder() / name) << text;
  return name;
}

size_t Workstation::SavedSolutions() const {
  // Searches all subfolders and compares the last extension only: `a.slv` counts, `a.slv.tmp` does
  // not.
  return std::ranges::count_if(fs::recursive_directory_iterator(Folder()),
                               [](const fs::directory_entry& entry) { return entry.path().extension() == ".slv"; });
}

bool Workstation::IsServiceListening() const {
  const Descriptor probe(Checked(socket(AF_INET, SOCK_STREAM, 0), "socket"));
  const sockaddr_in address = Loopback(port_);
  // The reserving socket is bound but does not listen, so it cannot accept this connection and
  // pass for the service.
  return connect(probe.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::vector<std::string> Workstation::KeptRecords(const std::string& session) const {
  httplib::Client service("127.0.0.1", port_);
  service.set_connection_timeout(std::chrono::duration_cast<std::chrono::seconds>(kPatience));
  service.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(kPatience));
  // The session enters the query as it stands, so it must need no URL escaping.
  const httplib::Result reply = service.Get("/QuandrelInternalApi/GetAllHistoryItems?sessionId=" + session);
  if (!reply || reply->status != 200) throw InvalidOperationException("The service did not list the history");
  const boost::json::value listed = boost::json::parse(reply->body);
  std::vector<std::string> ids;
  for (const boost::json::value& item : listed.at("content").as_array()) {
    ids.emplace_back(item.at("id").as_string());
  }
  return ids;
}

Outcome Workstation::RunQuandrel(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), Quandrel());
  return Run(arguments);
}

}  // namespace quandrel::harness
