#include "host/library/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "host/files.h"
#include "host/json.h"

namespace quandrel::host {
namespace {

/// Beside the program, where the library looks for it too.
constexpr const char* kAddressFile = "C93622C9-11B9-42D3-AF3D-E8E8D5C87D1C";
constexpr int kAnyPort = 0;

int Checked(int result, const std::string& action) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), action);
  return result;
}

/// What the service answers, and no other program on a port is likely to.
constexpr std::string_view kProbe = "/QuandrelInternalApi/GetAllNetworks";
constexpr timeval kProbeTimeout{.tv_sec = 2, .tv_usec = 0};
constexpr size_t kProbeReplyLimit = 4096;

/// A file descriptor that this object closes.
class Descriptor {
 public:
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  int Number() const { return number_; }

 private:
  int number_;
};

/// None where the library is pointed at another machine.
std::optional<int> LocalPort(const ServiceAddress& address) {
  for (const std::string_view local : {"http://127.0.0.1:", "http://localhost:"}) {
    if (address.Url.starts_with(local)) return std::atoi(address.Url.c_str() + local.size());
  }
  return std::nullopt;
}

/// A socket connected to the address's host and port, or none where nothing answers there.
std::optional<Descriptor> Connect(const std::string& host, const std::string& port) {
  addrinfo* found = nullptr;
  const addrinfo hints{.ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return std::nullopt;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  for (const addrinfo* address = found; address; address = address->ai_next) {
    Descriptor probe(socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    if (probe.Number() < 0) continue;
    // A connection, a request and its reply each wait this long at most.
    setsockopt(probe.Number(), SOL_SOCKET, SO_SNDTIMEO, &kProbeTimeout, sizeof kProbeTimeout);
    setsockopt(probe.Number(), SOL_SOCKET, SO_RCVTIMEO, &kProbeTimeout, sizeof kProbeTimeout);
    if (connect(probe.Number(), address->ai_addr, address->ai_addrlen) == 0) return probe;
  }
  return std::nullopt;
}

/// The first line of the reply to `request`, and whether its body is what the service answers.
std::pair<std::string, bool> Ask(const Descriptor& connection, const std::string& request) {
  std::string reply;
  if (send(connection.Number(), request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[kProbeReplyLimit];
    for (ssize_t count = 0;
         reply.size() < kProbeReplyLimit && (count = recv(connection.Number(), buffer, sizeof buffer, 0)) > 0;) {
      reply.append(buffer, count);
    }
  }
  const size_t body = reply.find("\r\n\r\n");
  const bool is_service =
      reply.starts_with("HTTP/1.1 200 ") && body != reply.npos && reply.compare(body + 4, 2, "[{") == 0;
  return {reply.substr(0, reply.find("\r\n")), is_service};
}

// Asking through the library would sit out its retries.
bool IsListening(int port) { return Connect("127.0.0.1", std::to_string(port)).has_value(); }

int AwaitExit(pid_t process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) continue;
  return status;
}

}  // namespace

ServiceProcess::ServiceProcess(int port) {
  const std::string program = ProgramFolder() / "quandrel-service", port_text = std::to_string(port);
  Checked(access(program.c_str(), X_OK), "Cannot run " + program);
  int ends[2];
  Checked(pipe2(ends, O_CLOEXEC), "Cannot open a pipe");

  const pid_t parent = getpid();
  id_ = Checked(fork(), "Cannot run " + program);
  if (id_ == 0) {
    setsid();  // Ctrl-C must not reach it: cancelling may need its answers.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(ends[1], STDOUT_FILENO);
    if (getppid() == parent) execl(program.c_str(), program.c_str(), "--port", port_text.c_str(), nullptr);
    _exit(127);
  }
  close(ends[1]);
  output_ = ends[0];
}

ServiceProcess::~ServiceProcess() {
  if (id_ != 0 && kill(id_, SIGTERM) == 0) AwaitExit(id_);
  close(output_);
}

std::string ServiceProcess::AwaitSession() {
  std::string line;
  for (char c = 0; read(output_, &c, 1) == 1 && c != '\n';) line += c;
  if (!line.empty()) return std::string(List(boost::json::parse(line), "sessions").at(0).as_string());

  const int status = AwaitExit(std::exchange(id_, 0));
  if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_FAILURE) throw ServiceRefused();
  throw std::runtime_error("quandrel-service ended before it was ready");
}

ServiceAddress ServiceAddress::Find() {
  const std::filesystem::path file = ProgramFolder() / kAddressFile;
  if (!exists(file)) return {QUANDREL_ENDPOINT, fmt::format("the default, since there is no file {}", file.string())};
  std::string url = ReadTextFile(file);
  url.erase(url.find_last_not_of(" \t\r\n") + 1);
  return {url, "from the file " + file.string()};
}

Service::Service(std::optional<std::string> session) {
  const std::optional<int> port = LocalPort(address_);
  if (!port && !session) {
    throw std::runtime_error(
        fmt::format("The service's address, {}, {}, is not 127.0.0.1 or localhost, where the host can start the "
                    "service, so --session is needed",
                    address_.Url, address_.Source));
  }
  if (port && !IsListening(*port)) session = session.value_or(child_.emplace(*port).AwaitSession());

  // Sessions lie in the data folder and are told only at a start, so a second service is started just to tell them.
  session_ = session ? *session : ServiceProcess(kAnyPort).AwaitSession();
}

std::optional<std::string> Service::Unreached() const {
  constexpr std::string_view kScheme = "http://";
  if (!address_.Url.starts_with(kScheme)) return std::nullopt;
  const std::string authority =
      address_.Url.substr(kScheme.size(), address_.Url.find('/', kScheme.size()) - kScheme.size());
  const size_t colon = authority.rfind(':'), bracket = authority.rfind(']');
  const bool has_port = colon != authority.npos && (bracket == authority.npos || colon > bracket);
  std::string host = authority.substr(0, has_port ? colon : authority.size());
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);  // An IPv6 address.
  const std::string port = has_port ? authority.substr(colon + 1) : "80";

  const std::optional<Descriptor> connection = Connect(host, port);
  if (!connection) return fmt::format("Nothing answers at {}, the service's address {}", address_.Url, address_.Source);
  const auto [status, is_service] =
      Ask(*connection, fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\nConnection: close\r\n\r\n", kProbe, authority));
  if (is_service) return std::nullopt;
  return fmt::format("What answers at {}, the service's address {}, is not quandrel-service: it answers {} with {}",
                     address_.Url, address_.Source, kProbe, status.empty() ? "nothing" : "\"" + status + "\"");
}

}  // namespace quandrel::host
