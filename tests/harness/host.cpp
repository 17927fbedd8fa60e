/*
 * Starts a host process that serves library calls over a Unix socket, and turns each call into one
 * connection with one request and one reply. `Start` hands the listening socket to the process as
 * its standard input and appends its output to a file. `Call` parses the text of `CallForText`,
 * which converts that of `CallForUtf16`, where the exchange takes place and a missing answer is
 * sorted into a timeout or an ended host.
 */
#include "harness/host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>

#include <ostream>

#include <utf8.h>

#include "domain/errors/error_report.h"
#include "domain/settings/configuration.h"
#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"

namespace quandrel::harness {
namespace {

constexpr const char* kSocketFile = "socket";
constexpr const char* kOutputFile = "output";

Descriptor NewSocket() { return Descriptor(Checked(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket")); }

/// `operation` is `bind` or `connect`.
template <class Operation>
int AtPath(Operation operation, const Descriptor& socket, const std::filesystem::path& path) {
  sockaddr_un address{.sun_family = AF_UNIX};
  // The equal case is refused too, to leave room for the closing null. The initializer has zeroed
  // the rest of the address, so the copy needs no terminator of its own.
  if (path.native().size() >= sizeof address.sun_path)
    throw ArgumentException("Too long for a socket: " + path.native());
  path.native().copy(address.sun_path, path.native().size());
  return operation(socket.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

/// Whether the other end has closed the socket, rather than fallen silent.
bool HasEnded(const Descriptor& socket) {
  // With a timeout of 0 this only looks. A closed connection counts as readable, while an open one
  // with nothing to read gives 0.
  pollfd ready{.fd = socket.Number(), .events = POLLIN};
  return poll(&ready, 1, 0) != 0;
}

/// The number on a line such as "VmRSS:   16304 kB" or "Threads:  12".
int64_t FindNumber(std::string_view status, std::string_view label) {
  for (std::string_view line : Split(status, "\n")) {
    if (!line.starts_with(label)) continue;
    line.remove_prefix(label.size());
    if (line.ends_with("kB")) line.remove_suffix(2);
    if (const auto number = ParseInteger<int64_t>(line)) return *number;
  }
  throw InvalidOperationException("No " + std::string(label) + " in " + std::string(status));
}

}  // namespace

Argument::Argument(const std::string& text) : Value(utf8::utf8to16(text)) {}

const std::string& Reply::Text() const {
  if (StatusCode != 200 || !Content) throw InvalidOperationException("No result in " + ToStringSafe(*this));
  return *Content;
}

// Any other status must carry an error report as its content. Without one, `value` raises.
std::string Reply::ErrorCode() const {
  if (StatusCode == 200 || StatusCode == 500) return "";
  return FromJsonText<ErrorReportDto>(Content.value()).value().ErrorCode.value();
}

std::ostream& operator<<(std::ostream& out, const Reply& reply) { return out << ToStringSafe(reply); }

Host::Host(const Machine& machine, std::map<std::string, std::string> environment)
    : machine_(machine), environment_(std::move(environment)) {
  // `emplace` leaves an existing entry alone, so a HOME given by the caller wins over the
  // machine's.
  environment_.emplace("HOME", machine.Home());
  Start();
}

void Host::Start() {
  // The socket listens before the process exists, so the first call needs no wait. Only the process keeps it open.
  const Descriptor listener = NewSocket();
  // `bind` fails on a path that exists, and the file of the previous process is still there after
  // a restart.
  std::filesystem::remove(folder_.Path() / kSocketFile);
  Checked(AtPath(bind, listener, folder_.Path() / kSocketFile), "bind");
  Checked(listen(listener.Number(), SOMAXCONN), "listen");

  // Appending keeps what earlier processes printed, so `Output` still shows it after a restart.
  // One descriptor serves both output streams, which keeps their writes in order.
  const Descriptor output(
      Checked(open((folder_.Path() / kOutputFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600), "open"));
  // `emplace` first destroys the previous `ChildProcess`, if there is one, which kills a process
  // that still runs.
  process_.emplace(ChildProcess::Options{.Command = {machine_.HostProgram(), QUANDREL_LIBRARY},
                                         .WorkingFolder = machine_.WorkingFolder(),
                                         .Environment = environment_,
                                         .Input = listener.Number(),
                                         .Output = output.Number(),
                                         .Errors = output.Number(),
                                         .ObeysPermissions = true});
}

// If the stop times out it raises, and no new process starts.
void Host::Restart(int signal) {
  Stop(signal);
  Start();
}

Reply Host::Call(std::string_view name, const std::vector<Argument>& arguments) const {
  return FromJsonText<Reply>(CallForText(name, arguments)).value();
}

std::string Host::CallForText(std::string_view name, const std::vector<Argument>& arguments) const {
  return utf8::utf16to8(CallForUtf16(name, arguments));
}

std::u16string Host::CallForUtf16(std::string_view name, const std::vector<Argument>& arguments) const {
  // The first text is the export's name, widened character by character and so plain ASCII. The
  // arguments follow, and a null one stays an empty optional.
  std::vector<harness::Text> request{std::u16string(name.begin(), name.end())};
  for (const Argument& argument : arguments) request.push_back(argument.Value);

  const Descriptor connection = NewSocket();
  // Four minutes become 240 seconds. The limit holds for each single wait for data, not for the
  // reply as a whole.
  const timeval patience{.tv_sec = std::chrono::seconds(kCallPatience).count()};
  Checked(setsockopt(connection.Number(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience), "setsockopt");
  // A failed connection is not raised here: nobody listens once the process is gone, so it ends as
  // `HostEnded` below, with the printed output.
  const bool sent = AtPath(connect, connection, folder_.Path() / kSocketFile) == 0 && Send(connection, request);
  auto reply = sent ? Receive(connection) : std::vector<harness::Text>();
  // No reply on a connection that is still open means that the host is silent, perhaps in a
  // deadlock. A closed one means that it ended.
  if (reply.empty() && sent && !HasEnded(connection)) {
    throw TimeoutException("The host did not answer " + std::string(name) + " within " +
                           std::to_string(kCallPatience.count()) + " min");
  }
  if (reply.empty()) throw HostEnded("The host did not answer " + std::string(name) + ". It printed: " + Output());
  // Here the host did answer, but the export returned a null pointer, which arrives as one empty
  // optional.
  if (!reply[0]) throw InvalidOperationException(std::string(name) + " gave a null pointer");
  return *std::move(reply[0]);
}

ProcessStatus Host::Status() const {
  // The kernel counts in units of 1024 bytes: "VmRSS: 16304 kB" becomes 16695296. For a process
  // that has ended there is no such line, and `FindNumber` raises.
  const std::string status = ReadTextFileIfExists("/proc/" + std::to_string(ProcessId()) + "/status").value_or("");
  return {.ResidentBytes = static_cast<uint64_t>(FindNumber(status, "VmRSS:")) * 1024,
          .PeakResidentBytes = static_cast<uint64_t>(FindNumber(status, "VmHWM:")) * 1024,
          .VirtualBytes = static_cast<uint64_t>(FindNumber(status, "VmSize:")) * 1024,
          .Threads = static_cast<int>(FindNumber(status, "Threads:"))};
}

std::string Host::Output() const { return ReadTextFileIfExists(folder_.Path() / kOutputFile).value_or(""); }

}  // namespace quandrel::harness
